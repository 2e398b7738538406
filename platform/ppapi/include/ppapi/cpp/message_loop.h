#ifndef PPAPI_CPP_MESSAGE_LOOP_H_
#define PPAPI_CPP_MESSAGE_LOOP_H_

#include <cstdint>

#include "ppapi/cpp/completion_callback.h"

namespace pp {

// Only the main thread's loop exists in this implementation; other threads
// post to it.
class MessageLoop {
 public:
  MessageLoop() = default;
  static MessageLoop GetForMainThread();
  // The main loop when called on the main thread, a null loop otherwise.
  static MessageLoop GetCurrent();

  bool is_null() const { return !main_; }
  // Runs the callback with PP_OK on this loop after delay_ms; fails with
  // PP_ERROR_BADRESOURCE on a null loop or when no loop runs.
  int32_t PostWork(const CompletionCallback& callback, int64_t delay_ms = 0);

 private:
  explicit MessageLoop(bool main) : main_(main) {}
  bool main_ = false;
};

}  // namespace pp

#endif  // PPAPI_CPP_MESSAGE_LOOP_H_
