/*
 * Implements callbacks and the two ways of queuing them, Core and MessageLoop. Both wrap a copy of
 * the callback in a task for the Runtime's main loop, and that copy keeps the shared function
 * alive until the task is gone.
 */
#include "ppapi/cpp/completion_callback.h"

#include <chrono>

#include "Runtime.h"
#include "ppapi/cpp/core.h"
#include "ppapi/cpp/message_loop.h"

namespace pp {

CompletionCallback::CompletionCallback(PP_CompletionCallback_Func func, void* user_data) {
  // A null func leaves function_ unset, so is_null stays true and Run does nothing.
  if (func)
    function_ = std::make_shared<Function>([func, user_data](int32_t r) { func(user_data, r); });
}

CompletionCallback::CompletionCallback(Function function) {
  if (function) function_ = std::make_shared<Function>(std::move(function));
}

void CompletionCallback::Run(int32_t result) const {
  if (function_) (*function_)(result);
}

void Core::CallOnMainThread(int32_t delay_in_milliseconds, const CompletionCallback& callback,
                            int32_t result) {
  internal::Runtime::Get().PostToMain([callback, result] { callback.Run(result); },
                                      delay_in_milliseconds);
}

bool Core::IsMainThread() { return internal::Runtime::Get().OnMainThread(); }

double Core::GetTime() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The steady clock does not follow changes of the system time, so use differences of this value
// for intervals.
double Core::GetTimeTicks() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

MessageLoop MessageLoop::GetForMainThread() { return MessageLoop(true); }

MessageLoop MessageLoop::GetCurrent() {
  return MessageLoop(internal::Runtime::Get().OnMainThread());
}

int32_t MessageLoop::PostWork(const CompletionCallback& callback, int64_t delay_ms) {
  // A null callback gives the same error as a null loop.
  if (!main_ || callback.is_null()) return PP_ERROR_BADRESOURCE;
  bool posted =
      internal::Runtime::Get().PostToMain([callback] { callback.Run(PP_OK); }, delay_ms);
  return posted ? PP_OK : PP_ERROR_BADRESOURCE;
}

}  // namespace pp
