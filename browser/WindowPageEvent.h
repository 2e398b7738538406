// Page events that the window code sends itself, in the engine host's event
// frame (the frame of the page's last accepted query).
#pragma once

#include <string>

namespace client {

class my_runner;

// The event script for a JSON text: "onCefCallback(" + json + "\n)".
std::string PageEventScript(const std::string& json);

// The caller holds my_runner::m_Runner_lock. False (the event dropped) when
// there is no engine host, it is destroyed, or the page made no query yet.
bool RunPageEventLocked(my_runner* runner, const std::string& script);

// Takes my_runner::m_Runner_lock around the lookup and the run.
bool RunPageEvent(const std::string& script);

}  // namespace client
