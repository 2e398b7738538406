// Posting plain functions to the framework's threads.
#pragma once

#include <functional>

#include "include/cef_task.h"

namespace cef_framework {

class FunctionTask : public CefTask {
 public:
  explicit FunctionTask(std::function<void()> function) : function_(std::move(function)) {}
  void Execute() override {
    if (function_) function_();
  }

 private:
  std::function<void()> function_;
  IMPLEMENT_REFCOUNTING(FunctionTask);
};

// False (and the function dropped) when the thread does not run.
bool PostFunction(CefThreadId thread_id, std::function<void()> function, int64 delay_ms = 0);
bool OnThread(CefThreadId thread_id);

}  // namespace cef_framework
