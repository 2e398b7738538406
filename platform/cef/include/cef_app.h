// Start-up, main loop and shutdown of the framework, and the application's
// hooks into them.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_bundle_handler.h"
#include "include/cef_scheme.h"

class CefApp : public virtual CefBaseRefCounted {
 public:
  // `process_type` is empty for the browser process. `command_line` is the
  // global line, writable only during this call.
  virtual void OnBeforeCommandLineProcessing(const CefString& /*process_type*/,
                                             CefRefPtr<CefCommandLine> /*command_line*/) {}
  virtual void OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> /*registrar*/) {}
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// Main thread, once per process. Before it returns: the global command line
// is rebuilt from `args` and handed to OnBeforeCommandLineProcessing, custom
// schemes are registered, the IO and FILE threads start, and the browser
// process handler's OnContextInitialized runs. False (and logged) when the
// framework is not loaded, off the main thread, or called a second time.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                   CefRefPtr<CefApp> application, void* windows_sandbox_info);

// Main thread, before CefInitialize. Without a "type" switch (the browser
// process) returns -1 at once. In a sub-process it runs the process to its
// end and returns its exit code: a renderer runs until its channel to the
// browser process closes; other types end at once with 0.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                      void* windows_sandbox_info);

// Main thread. Stops the IO and FILE threads, drops every pending task and
// releases the application.
void CefShutdown();

// Main thread: one pass over the main loop without waiting.
void CefDoMessageLoopWork();
// Main thread: runs the main loop until CefQuitMessageLoop.
void CefRunMessageLoop();
// Any thread.
void CefQuitMessageLoop();
