/*
 * Lets tests inspect and drive browsers through a table of function pointers that the framework
 * wrapper hands out. Each hook fetches the table again and, when there is none, returns false,
 * zero or an empty result instead of failing. Most hooks are a single forwarded call; the blocking
 * evaluation is built on the asynchronous one and runs the message loop itself until the answer or
 * the deadline comes.
 */
#include "testing/BrowserTestHooks.h"

#include <chrono>
#include <memory>
#include <thread>

#include "include/cef_app.h"

namespace cef_testing {

namespace {

const CefBrowserEntryTable* Table() { return cef_wrapper::BrowserTable(); }

}  // namespace

std::vector<CefBrowserConsoleLine> ConsoleLines(int browser_id) {
  const CefBrowserEntryTable* table = Table();
  return table ? table->console_lines(browser_id) : std::vector<CefBrowserConsoleLine>();
}

bool EvaluateAsync(int browser_id, const std::string& script, const std::string& frame_element_id,
                   CefBrowserEvalCallback done) {
  const CefBrowserEntryTable* table = Table();
  // The table takes the frame's element id before the script, the reverse of this function's
  // order; both are strings, so a swap would still compile.
  return table && table->evaluate(browser_id, frame_element_id, script, std::move(done));
}

EvalResult Evaluate(int browser_id, const std::string& script,
                    const std::string& frame_element_id, int timeout_ms) {
  // Shared with the callback because an answer may arrive after the timeout, when this call has
  // already returned; a reference to a local would then dangle.
  auto result = std::make_shared<EvalResult>();
  if (!EvaluateAsync(browser_id, script, frame_element_id,
                     [result](bool ok, const std::string& text) {
                       result->answered = true;
                       result->ok = ok;
                       result->text = text;
                     })) {
    // The request was not accepted, so waiting would only use up the whole timeout.
    return EvalResult();
  }
  // The steady clock keeps the timeout right when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!result->answered && std::chrono::steady_clock::now() < deadline) {
    // The answer is delivered by message loop work, so sleeping alone would run into the deadline.
    // Call this on the thread that runs the loop. With a timeout of 0 the loop is not pumped at
    // all.
    CefDoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return *result;
}

bool FocusElement(int browser_id, const std::string& element_id) {
  const CefBrowserEntryTable* table = Table();
  return table && table->focus_element(browser_id, true, element_id);
}

bool ClearFocus(int browser_id) {
  const CefBrowserEntryTable* table = Table();
  // Focusing and clearing share one table entry: the false flag selects clearing, and the id is
  // just a filler.
  return table && table->focus_element(browser_id, false, std::string());
}

bool KillRenderer(int browser_id) {
  const CefBrowserEntryTable* table = Table();
  return table && table->kill_renderer(browser_id);
}

int RendererPid(int browser_id) {
  const CefBrowserEntryTable* table = Table();
  return table ? table->renderer_pid(browser_id) : 0;
}

std::vector<std::vector<std::string>> LaunchedCommandLines() {
  const CefBrowserEntryTable* table = Table();
  return table ? table->launched_command_lines() : std::vector<std::vector<std::string>>();
}

std::vector<int> BrowserIds() {
  const CefBrowserEntryTable* table = Table();
  return table ? table->browser_ids() : std::vector<int>();
}

int UnreapedChildren() {
  const CefBrowserEntryTable* table = Table();
  return table ? table->unreaped_children() : 0;
}

}  // namespace cef_testing

namespace cef_testing {

bool SetRendererModule(const std::string& module_path) {
  const CefBrowserEntryTable* table = cef_wrapper::BrowserTable();
  // The order matters: the size is checked before the member is read, since a table from a
  // framework built with a shorter struct may end before it. The comparison uses the whole struct,
  // so a table lacking any later member is refused too.
  if (!table || table->size < sizeof(CefBrowserEntryTable) || !table->set_renderer_module) {
    return false;
  }
  table->set_renderer_module(module_path);
  return true;
}

}  // namespace cef_testing

namespace cef_testing {

int ProxyPort() {
  const CefBrowserEntryTable* table = cef_wrapper::BrowserTable();
  // Zero stands for no port to report, here because the table is absent, too short or has no such
  // entry.
  if (!table || table->size < sizeof(CefBrowserEntryTable) || !table->proxy_port) return 0;
  return table->proxy_port();
}

}  // namespace cef_testing
