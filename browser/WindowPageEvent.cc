/*
 * Wraps a JSON text in a script call and runs it in the engine host's frame. RunPageEvent takes
 * the lock itself, so code already holding it must call RunPageEventLocked or it would deadlock.
 */
#include "WindowPageEvent.h"

#include <mutex>

#include "my_runner.h"

namespace client {

std::string PageEventScript(const std::string& json) { return "onCefCallback(" + json + "\n)"; }

bool RunPageEventLocked(my_runner* runner, const std::string& script) {
  if (!runner || runner->m_bDestroyed || !runner->m_pFrame) return false;
  CefRefPtr<CefFrame> frame = runner->m_pFrame;
  frame->ExecuteJavaScript(script, frame->GetURL(), 0);
  return true;
}

bool RunPageEvent(const std::string& script) {
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  return RunPageEventLocked(my_runner::GetInstance(false), script);
}

}  // namespace client
