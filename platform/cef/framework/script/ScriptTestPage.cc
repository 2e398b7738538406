/*
 * Runs a real script world against a document that exists only as lists and maps. Script calls go
 * down to world_, and what the script does to its page comes back through the host callbacks,
 * which append to those lists or answer from values set beforehand. Create has to succeed before
 * the other calls, since they use world_ directly.
 */
#include "framework/script/ScriptTestPage.h"

namespace cef_framework {

CefRefPtr<ScriptTestPage> ScriptTestPage::Create(CefRefPtr<CefBrowser> browser,
                                                 CefRefPtr<CefFrame> frame,
                                                 const std::string& url) {
  // The page comes first because the world takes it as its host. If no world can be made, dropping
  // the pointer deletes the page, and Dispose copes with the null world_.
  CefRefPtr<ScriptTestPage> page = new ScriptTestPage(url);
  page->world_ = ScriptWorld::Create(page.get(), browser, frame);
  return page->world_ ? page : nullptr;
}

// Disposed in the body because world_ is declared before most of the recorded lists, so by member
// order alone it would be destroyed after them.
ScriptTestPage::~ScriptTestPage() { Dispose(); }

CefRefPtr<CefV8Context> ScriptTestPage::GetContext() { return world_->context(); }

bool ScriptTestPage::Run(const std::string& code, const std::string& url, int line) {
  return world_->Run(code, url, line);
}

bool ScriptTestPage::EvaluateAsJson(const std::string& code, std::string* out) {
  return world_->EvaluateAsJson(code, out);
}

// Adding an id again overwrites the fields of the earlier element.
void ScriptTestPage::AddElement(const CefScriptTestElement& element) {
  PageElement& page_element = elements_[element.id];
  page_element.id = element.id;
  page_element.tag_name = element.tag_name;
  page_element.attributes = element.attributes;
  page_element.focusable = element.focusable;
  page_element.editable = element.editable;
}

void ScriptTestPage::SetDialogAnswers(bool confirm_answer, bool prompt_answers,
                                      const std::string& prompt_answer) {
  confirm_answer_ = confirm_answer;
  prompt_answers_ = prompt_answers;
  prompt_answer_ = prompt_answer;
}

int ScriptTestPage::PendingTimerCount() { return world_->PendingTimerCount(); }

void ScriptTestPage::Dispose() {
  if (world_) world_->Dispose();
}

void ScriptTestPage::OnConsoleMessage(cef_log_severity_t level, const std::string& text,
                                      const std::string& source, int line) {
  CefScriptTestConsoleLine entry;
  entry.level = level;
  entry.message = text;
  entry.source = source;
  entry.line = line;
  console_.push_back(entry);
}

// The text has the "Uncaught " prefix that the world puts before the error.
void ScriptTestPage::OnUncaughtException(CefRefPtr<CefV8Context> /*context*/,
                                         CefRefPtr<CefV8Exception> exception,
                                         CefRefPtr<CefV8StackTrace> /*stack_trace*/) {
  uncaught_.push_back(exception->GetMessage().ToString());
}

bool ScriptTestPage::FindElement(const std::string& id, PageElement* element) {
  auto it = elements_.find(id);
  if (it == elements_.end()) return false;
  *element = it->second;
  return true;
}

// A request is recorded only for a known, focusable element; other ids return false and leave no
// trace.
bool ScriptTestPage::FocusElement(const std::string& id) {
  auto it = elements_.find(id);
  if (it == elements_.end() || !it->second.focusable) return false;
  focus_requests_.push_back(id);
  return true;
}

// Opening succeeds for any URL, and the target is not recorded.
bool ScriptTestPage::OpenWindow(const std::string& url, const std::string& /*target*/) {
  opened_.push_back(url);
  return true;
}

bool ScriptTestPage::Confirm(const std::string& message) {
  dialogs_.push_back(message);
  return confirm_answer_;
}

// The message is recorded even when the prompt counts as cancelled. In that case `result` is left
// untouched.
bool ScriptTestPage::Prompt(const std::string& message, const std::string& /*default_text*/,
                            std::string* result) {
  dialogs_.push_back(message);
  if (!prompt_answers_) return false;
  *result = prompt_answer_;
  return true;
}

}  // namespace cef_framework
