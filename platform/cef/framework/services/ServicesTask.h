// A function run as a framework task, for the services' thread hops.
#pragma once

#include <functional>

#include "include/cef_task.h"

namespace cef_framework {

class ServicesTask : public CefTask {
 public:
  explicit ServicesTask(std::function<void()> function) : function_(std::move(function)) {}

  void Execute() override {
    if (function_) function_();
  }

  // Any thread; false when `thread_id` takes no work now (the function is
  // then dropped without running).
  static bool Post(CefThreadId thread_id, std::function<void()> function);

 private:
  std::function<void()> function_;

  IMPLEMENT_REFCOUNTING(ServicesTask);
};

}  // namespace cef_framework
