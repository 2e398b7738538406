/*
 * Passes window events to the engine while holding the runner's lock, so the engine cannot be
 * swapped by other holders of that lock during a call. The engine's methods must not take this
 * non-recursive lock again on the same thread.
 */
#include "EngineWindowNotices.h"

#include <mutex>

#include "my_runner.h"

namespace client {

void TellEngineWindowMinimized(bool minimized) {
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(false);
  if (runner && runner->m_pEngine) runner->m_pEngine->OnWindowMinimized(minimized);
}

void TellEngineCommandDone(const char* command) {
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(false);
  if (runner && runner->m_pEngine) runner->m_pEngine->OnCommandDone(command);
}

}  // namespace client
