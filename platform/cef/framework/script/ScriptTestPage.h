// A script world over a document that only records, for tests of code that
// runs in page contexts (no renderer process needed).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ScriptEntryTable.h"
#include "framework/LiveObject.h"
#include "framework/script/ScriptWorld.h"

namespace cef_framework {

// Plays both sides of a world: a test drives it through CefScriptTestPage, and the world calls it
// back through PageHost. The world holds a plain pointer to its host, so the page owns the world
// and disposes it before its own members go.
class ScriptTestPage : public CefScriptTestPage, public PageHost, private LiveObject {
 public:
  // Null when no world can be made.
  static CefRefPtr<ScriptTestPage> Create(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame, const std::string& url);

  // CefScriptTestPage
  CefRefPtr<CefV8Context> GetContext() override;
  bool Run(const std::string& code, const std::string& url, int line) override;
  bool EvaluateAsJson(const std::string& code, std::string* out) override;
  // Returned by value, as are the other lists, so a test holds a snapshot that later script does
  // not change.
  std::vector<CefScriptTestConsoleLine> ConsoleLines() override { return console_; }
  std::vector<std::string> UncaughtExceptions() override { return uncaught_; }
  void AddElement(const CefScriptTestElement& element) override;
  std::vector<std::string> FocusRequests() override { return focus_requests_; }
  std::string Title() override { return title_; }
  std::vector<std::string> Navigations() override { return navigations_; }
  std::vector<std::string> OpenedWindows() override { return opened_; }
  // Alert, confirm and prompt messages share this one list, in the order they were shown.
  std::vector<std::string> Dialogs() override { return dialogs_; }
  void SetDialogAnswers(bool confirm_answer, bool prompt_answers,
                        const std::string& prompt_answer) override;
  int PendingTimerCount() override;
  void Dispose() override;

  // PageHost
  void OnConsoleMessage(cef_log_severity_t level, const std::string& text,
                        const std::string& source, int line) override;
  void OnUncaughtException(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Exception> exception,
                           CefRefPtr<CefV8StackTrace> stack_trace) override;
  std::string GetTitle() override { return title_; }
  // No list is kept for titles: a new one replaces the old, and both GetTitle and Title read it.
  void SetTitle(const std::string& title) override { title_ = title; }
  bool FindElement(const std::string& id, PageElement* element) override;
  bool FocusElement(const std::string& id) override;
  std::string GetLocation() override { return url_; }
  // Only records the request. GetLocation keeps returning the URL given to Create, and no new
  // document or world is made.
  void Navigate(const std::string& url) override { navigations_.push_back(url); }
  bool OpenWindow(const std::string& url, const std::string& target) override;
  void Alert(const std::string& message) override { dialogs_.push_back(message); }
  bool Confirm(const std::string& message) override;
  bool Prompt(const std::string& message, const std::string& default_text,
              std::string* result) override;

 private:
  // Private because a page is usable only once Create has given it a world.
  explicit ScriptTestPage(const std::string& url) : url_(url) {}
  // Private so that the page is deleted by its last Release and not by a plain delete.
  ~ScriptTestPage() override;

  std::string url_;
  // Null only until Create has filled it; Dispose keeps the object, so later calls still have
  // something to ask.
  std::unique_ptr<ScriptWorld> world_;
  std::vector<CefScriptTestConsoleLine> console_;
  std::vector<std::string> uncaught_;
  std::map<std::string, PageElement> elements_;
  std::vector<std::string> focus_requests_;
  std::string title_;
  std::vector<std::string> navigations_;
  std::vector<std::string> opened_;
  std::vector<std::string> dialogs_;
  // Until SetDialogAnswers is called, confirm is answered with false and prompt counts as
  // cancelled.
  bool confirm_answer_ = false;
  bool prompt_answers_ = false;
  std::string prompt_answer_;

  IMPLEMENT_REFCOUNTING(ScriptTestPage);
};

}  // namespace cef_framework
