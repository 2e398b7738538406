// The framework's life in this process: not started, running (between a
// successful CefInitialize and CefShutdown), shut down. It runs once.
#pragma once

#include <atomic>

#include "framework/CustomSchemeRegistry.h"
#include "framework/GlobalCommandLine.h"
#include "framework/SchemeRegistrarImpl.h"
#include "framework/TaskRouter.h"
#include "include/cef_app.h"

namespace cef_framework {

class FrameworkContext {
 public:
  static FrameworkContext& Get();

  // Main thread.
  bool Initialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> app);
  void Shutdown();
  void DoMessageLoopWork();
  void RunMessageLoop();
  // Any thread.
  void QuitMessageLoop();

  TaskRouter& tasks() { return tasks_; }
  GlobalCommandLine& global_command_line() { return global_command_line_; }
  const CustomSchemeRegistry& schemes() const { return schemes_; }

  // Deletes the context unless it runs or the program still holds framework
  // objects or queued callbacks; true when the library may be unmapped.
  static bool DestroyForUnload();
  // At process exit: the worker threads must not outlive the code they run.
  static void StopForExit();

 private:
  enum class State { kNotStarted, kRunning, kShutDown };

  FrameworkContext();
  ~FrameworkContext() = default;

  bool CanUnload();

  static void OpenLog(const CefSettings& settings);
  // Logs why the call is refused; true when refused.
  bool RefuseUnlessRunningOnMain(const char* call);
  void ProcessCommandLine(const CefMainArgs& args, const CefSettings& settings);
  void RegisterCustomSchemes();

  std::atomic<State> state_;
  GlobalCommandLine global_command_line_;
  CustomSchemeRegistry schemes_;
  SchemeRegistrarImpl registrar_;
  TaskRouter tasks_;
  CefRefPtr<CefApp> app_;
  CefRefPtr<CefBrowserProcessHandler> handler_;

  FrameworkContext(const FrameworkContext&) = delete;
  FrameworkContext& operator=(const FrameworkContext&) = delete;
};

}  // namespace cef_framework
