// A script context in the calling process over a JSCContext of its own, for
// tests of code that runs in page contexts. A bare context has no document:
// it gives window and self, console (recorded), document.title (recorded)
// and the registered extensions; elements, focus, navigation, dialogs and
// timers are the engine's page and are not imitated here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ScriptEntryTable.h"
#include "framework/LiveObject.h"
#include "script/ContextState.h"

namespace cef_webkit {

class ScriptTestPage : public CefScriptTestPage,
                       public ContextHost,
                       private cef_framework::LiveObject {
 public:
  // Null when no context can be made.
  static CefRefPtr<ScriptTestPage> Create(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame, const std::string& url);

  // CefScriptTestPage
  CefRefPtr<CefV8Context> GetContext() override;
  bool Run(const std::string& code, const std::string& url, int line) override;
  bool EvaluateAsJson(const std::string& code, std::string* out) override;
  std::vector<CefScriptTestConsoleLine> ConsoleLines() override { return console_; }
  std::vector<std::string> UncaughtExceptions() override { return uncaught_; }
  std::string Title() override { return title_; }
  void Dispose() override;

  // ContextHost
  void OnConsoleMessage(cef_log_severity_t level, const std::string& text,
                        const std::string& source, int line) override;
  void OnUncaughtException(CefRefPtr<JscV8Exception> exception) override;
  std::string GetTitle() override { return title_; }
  void SetTitle(const std::string& title) override { title_ = title; }

 private:
  ScriptTestPage() = default;
  ~ScriptTestPage() override;

  bool InstallGlobals();

  std::shared_ptr<ContextState> state_;
  CefRefPtr<CefV8Context> context_;
  std::vector<CefScriptTestConsoleLine> console_;
  std::vector<std::string> uncaught_;
  std::string title_;

  IMPLEMENT_REFCOUNTING(ScriptTestPage);
};

}  // namespace cef_webkit
