// CefExecuteProcess: the life of a sub-process.
#pragma once

#include "include/cef_app.h"

namespace cef_framework {

class RendererMain {
 public:
  // -1 without a "type" switch; else the sub-process's exit code.
  static int ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application);
};

}  // namespace cef_framework
