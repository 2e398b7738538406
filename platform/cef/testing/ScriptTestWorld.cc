/*
 * Ties a test browser, one of its frames and a script page from the framework's entry table into
 * one world, and drives the main run loop for tests that wait. Both ways of creating a world add
 * the frame first and then go through Make, which gives the frame the page's context. Handler
 * notifications are separate calls: the created one belongs before page code, the released one
 * before Dispose.
 */
#include "testing/ScriptTestWorld.h"

#include <chrono>
#include <thread>
#include <utility>

#include "wrapper/FrameworkLibrary.h"

namespace cef_testing {

namespace {

const CefScriptEntryTable* Table() { return cef_wrapper::ScriptTable(); }

}  // namespace

std::unique_ptr<ScriptTestWorld> ScriptTestWorld::Create(const std::string& url, int browser_id) {
  CefRefPtr<ScriptTestBrowser> browser = new ScriptTestBrowser(browser_id);
  return Make(browser, browser->AddFrame(1, std::string(), url), url);
}

std::unique_ptr<ScriptTestWorld> ScriptTestWorld::CreateSubFrame(int64 frame_id,
                                                                 const std::string& name,
                                                                 const std::string& url) {
  return Make(browser_, browser_->AddFrame(frame_id, name, url), url);
}

std::unique_ptr<ScriptTestWorld> ScriptTestWorld::Make(CefRefPtr<ScriptTestBrowser> browser,
                                                       CefRefPtr<ScriptTestFrame> frame,
                                                       const std::string& url) {
  const CefScriptEntryTable* table = Table();
  if (!table) return nullptr;
  CefRefPtr<CefScriptTestPage> page =
      cef_wrapper::AdoptReference(table->create_test_page(browser.get(), frame.get(), url));
  if (!page) return nullptr;
  std::unique_ptr<ScriptTestWorld> world(new ScriptTestWorld());
  world->browser_ = browser;
  world->frame_ = frame;
  world->page_ = page;
  frame->SetContext(page->GetContext());
  return world;
}

ScriptTestWorld::~ScriptTestWorld() { Dispose(); }

bool ScriptTestWorld::Run(const std::string& code, const std::string& url, int line) {
  return page_->Run(code, url, line);
}

std::string ScriptTestWorld::Json(const std::string& code, bool* ok) {
  std::string out;
  const bool succeeded = page_->EvaluateAsJson(code, &out);
  if (ok) *ok = succeeded;
  return out;
}

void ScriptTestWorld::NotifyContextCreated(CefRefPtr<CefRenderProcessHandler> handler) {
  CefRefPtr<CefV8Context> entered = context();
  // The context must be entered while the handler runs. If Enter fails, the handler is not called
  // and there is no Exit to balance; the local reference makes sure that Exit goes to the context
  // that was entered.
  if (!handler || !entered->Enter()) return;
  handler->OnContextCreated(browser_.get(), frame_.get(), entered);
  entered->Exit();
}

void ScriptTestWorld::NotifyContextReleased(CefRefPtr<CefRenderProcessHandler> handler) {
  if (handler) handler->OnContextReleased(browser_.get(), frame_.get(), context());
}

std::vector<std::string> ScriptTestWorld::ConsoleMessages() {
  std::vector<std::string> messages;
  for (const CefScriptTestConsoleLine& line : page_->ConsoleLines()) {
    messages.push_back(line.message);
  }
  return messages;
}

void ScriptTestWorld::Dispose() {
  if (!page_) return;
  page_->Dispose();
  // Clearing the context makes later ExecuteJavaScript calls on the frame do nothing. `page_` is
  // kept, so the destructor repeats these steps after an explicit Dispose; RemoveFrame ignores an
  // id that is no longer listed.
  frame_->SetContext(nullptr);
  browser_->RemoveFrame(frame_->GetIdentifier());
}

bool RunMainLoopUntil(const std::function<bool()>& condition, int timeout_ms) {
  const CefScriptEntryTable* table = Table();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tested before the table and the deadline, so one that already holds succeeds
  // even with a time-out of 0 or no framework. The deadline is checked between passes, so a long
  // task can overrun it. The 1 ms sleep applies when a pass reports nothing done, to avoid
  // spinning.
  while (!condition()) {
    if (!table || std::chrono::steady_clock::now() > deadline) return false;
    if (!table->run_loop_pass()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool PostToMainLoop(std::function<void()> task) {
  const CefScriptEntryTable* table = Table();
  if (!table) return false;
  // True means that the task was handed over, not that it has run.
  table->post_to_main_loop(std::move(task));
  return true;
}

}  // namespace cef_testing
