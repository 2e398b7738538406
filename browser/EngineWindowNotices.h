// What the window code tells the engine directly. Each takes
// my_runner::m_Runner_lock and does nothing without an engine host or engine.
#pragma once

namespace client {

void TellEngineWindowMinimized(bool minimized);
void TellEngineCommandDone(const char* command);

}  // namespace client
