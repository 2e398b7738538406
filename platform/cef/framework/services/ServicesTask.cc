/*
 * Wraps a function in a reference-counted task and posts it to a framework thread without delay.
 */
#include "framework/services/ServicesTask.h"

#include "framework/FrameworkContext.h"

namespace cef_framework {

bool ServicesTask::Post(CefThreadId thread_id, std::function<void()> function) {
  return FrameworkContext::Get().tasks().Post(thread_id, new ServicesTask(std::move(function)), 0);
}

}  // namespace cef_framework
