#include "UiTask.h"

namespace client {

namespace {

class FunctionTask : public CefTask {
 public:
  explicit FunctionTask(std::function<void()> work) : work_(std::move(work)) {}
  void Execute() override {
    // Moved out so the captured references go with this run, not with the
    // task object, whichever thread releases that last.
    std::function<void()> work = std::move(work_);
    if (work) work();
  }

 private:
  std::function<void()> work_;
  IMPLEMENT_REFCOUNTING(FunctionTask);
};

}  // namespace

bool PostFunction(CefThreadId thread, std::function<void()> work) {
  return CefPostTask(thread, new FunctionTask(std::move(work)));
}

}  // namespace client
