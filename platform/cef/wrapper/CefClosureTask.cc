#include "include/wrapper/cef_closure_task.h"

namespace {

class CefClosureTask : public CefTask {
 public:
  explicit CefClosureTask(const base::Closure& closure) : closure_(closure) {}

  void Execute() override {
    closure_.Run();
    // Bound arguments go now, on the thread that ran the task.
    closure_.Reset();
  }

 private:
  base::Closure closure_;

  IMPLEMENT_REFCOUNTING(CefClosureTask);
  DISALLOW_COPY_AND_ASSIGN(CefClosureTask);
};

}  // namespace

CefRefPtr<CefTask> CefCreateClosureTask(const base::Closure& closure) {
  return new CefClosureTask(closure);
}
