// The browser-process application of the test program.
#pragma once

#include <string>
#include <vector>

#include "include/cef_app.h"

class TestBrowserApp : public CefApp, public CefBrowserProcessHandler {
 public:
  static TestBrowserApp* Get();

  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  // Adds switches of the browser process that no child may get.
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override;
  void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) override;
  void OnRenderProcessThreadCreated(CefRefPtr<CefListValue> extra_info) override;

  // Each child's command line as the launch hook saw it.
  std::vector<std::string> launches_;

 private:
  IMPLEMENT_REFCOUNTING(TestBrowserApp);
};
