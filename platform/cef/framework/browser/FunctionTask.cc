/*
 * Wraps plain functions as tasks for the framework's task runner, and asks that same runner
 * whether the caller is on a given thread.
 */
#include "framework/browser/FunctionTask.h"

#include "framework/FrameworkContext.h"

namespace cef_framework {

bool PostFunction(CefThreadId thread_id, std::function<void()> function, int64 delay_ms) {
  return FrameworkContext::Get().tasks().Post(thread_id, new FunctionTask(std::move(function)),
                                              delay_ms);
}

bool OnThread(CefThreadId thread_id) {
  return FrameworkContext::Get().tasks().CurrentlyOn(thread_id);
}

}  // namespace cef_framework
