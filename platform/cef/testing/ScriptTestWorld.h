// A page's script world in the test process, which records what the page
// prints: for tests of render-process handlers, script extensions and the
// message router without a renderer process. Main thread;
// the framework must be loaded (it need not be initialised).
//
//   auto world = cef_testing::ScriptTestWorld::Create("https://page.test/");
//   world->NotifyContextCreated(app->GetRenderProcessHandler());
//   world->Run("console.log(window.appVersion)");
//   world->ConsoleMessages();
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ScriptEntryTable.h"
#include "include/cef_render_process_handler.h"
#include "testing/ScriptTestBrowser.h"

namespace cef_testing {

class ScriptTestWorld {
 public:
  // The main frame (id 1) of a new browser `browser_id`. Null when the
  // framework is not loaded.
  static std::unique_ptr<ScriptTestWorld> Create(const std::string& url = "https://page.test/",
                                                 int browser_id = 1);
  // A world for another frame of the same browser (a sub-frame).
  std::unique_ptr<ScriptTestWorld> CreateSubFrame(int64 frame_id, const std::string& name,
                                                  const std::string& url);
  // Releases the context first when that was not done.
  ~ScriptTestWorld();

  CefRefPtr<ScriptTestBrowser> browser() { return browser_; }
  CefRefPtr<ScriptTestFrame> frame() { return frame_; }
  CefRefPtr<CefV8Context> context() { return page_->GetContext(); }
  CefRefPtr<CefScriptTestPage> page() { return page_; }

  // Page code; an uncaught exception becomes a console error line.
  bool Run(const std::string& code, const std::string& url = "https://page.test/script.js",
           int line = 1);
  // The completion value as JSON, or the exception text (ok false).
  std::string Json(const std::string& code, bool* ok = nullptr);
  std::vector<CefScriptTestConsoleLine> ConsoleLines() { return page_->ConsoleLines(); }
  // The messages of the console lines, in order.
  std::vector<std::string> ConsoleMessages();

  // Calls the handler's OnContextCreated with the context entered, as the
  // renderer does before the page's scripts run; and OnContextReleased.
  void NotifyContextCreated(CefRefPtr<CefRenderProcessHandler> handler);
  void NotifyContextReleased(CefRefPtr<CefRenderProcessHandler> handler);

  // Releases the context (OnContextReleased is the caller's to send) and
  // removes the frame from its browser.
  void Dispose();

 private:
  ScriptTestWorld() = default;
  static std::unique_ptr<ScriptTestWorld> Make(CefRefPtr<ScriptTestBrowser> browser,
                                               CefRefPtr<ScriptTestFrame> frame,
                                               const std::string& url);

  CefRefPtr<ScriptTestBrowser> browser_;
  CefRefPtr<ScriptTestFrame> frame_;
  CefRefPtr<CefScriptTestPage> page_;
};

// Runs the process's main run loop (posted tasks) until
// `condition` holds; false after `timeout_ms`.
bool RunMainLoopUntil(const std::function<bool()>& condition, int timeout_ms = 20000);
// Any thread: `task` runs on the main run loop.
bool PostToMainLoop(std::function<void()> task);

}  // namespace cef_testing
