#ifndef PPAPI_CPP_CORE_H_
#define PPAPI_CPP_CORE_H_

#include <cstdint>

#include "ppapi/cpp/completion_callback.h"

namespace pp {

class Core {
 public:
  // Queues the callback on the main thread's loop, run with result after at
  // least delay_in_milliseconds. Any thread may call it.
  void CallOnMainThread(int32_t delay_in_milliseconds, const CompletionCallback& callback,
                        int32_t result = 0);
  bool IsMainThread();
  double GetTime();  // seconds since the epoch
  double GetTimeTicks();  // seconds, monotonic
};

}  // namespace pp

#endif  // PPAPI_CPP_CORE_H_
