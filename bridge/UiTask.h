// Posting plain closures to the framework's threads.
#pragma once

#include <functional>

#include "include/cef_task.h"

namespace client {

// Runs `work` once on `thread`; false (and `work` dropped) when the
// framework refuses the task, e.g. after shutdown.
bool PostFunction(CefThreadId thread, std::function<void()> work);

inline bool PostUiFunction(std::function<void()> work) {
  return PostFunction(TID_UI, std::move(work));
}

}  // namespace client
