#ifndef PPAPI_CPP_COMPLETION_CALLBACK_H_
#define PPAPI_CPP_COMPLETION_CALLBACK_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/pp_types.h"

namespace pp {

// A callback run once with the result of an asynchronous operation. Copies
// share the same target.
class CompletionCallback {
 public:
  using Function = std::function<void(int32_t)>;

  // A blocking (null) callback; operations that need one fail with it.
  CompletionCallback() = default;
  CompletionCallback(PP_CompletionCallback_Func func, void* user_data);
  explicit CompletionCallback(Function function);

  bool IsOptional() const { return false; }
  bool is_null() const { return !function_; }
  void Run(int32_t result) const;
  // Operations call this with their immediate result: a result other than
  // completion pending means the callback will not be run later.
  int32_t MayForce(int32_t result) const { return result; }

 private:
  std::shared_ptr<Function> function_;
};

}  // namespace pp

#endif  // PPAPI_CPP_COMPLETION_CALLBACK_H_
