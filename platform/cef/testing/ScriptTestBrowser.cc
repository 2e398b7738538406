/*
 * Keeps a browser, its frames and an element as plain in-memory state, so that handler code can
 * run against them without a renderer. The browser holds the frame list and finds frames by
 * position, id or name. A message it sends is copied, then either recorded or handed to the sink
 * for its target. Browser and frame each have their own non-recursive mutex, so code holding one
 * must not call a method that locks it again.
 */
#include "testing/ScriptTestBrowser.h"

#include <algorithm>
#include <utility>

namespace cef_testing {

// `browser_` is a plain pointer because the browser holds references to its frames, and a counted
// one back would form a cycle. The browser must outlive calls that use it.
ScriptTestFrame::ScriptTestFrame(ScriptTestBrowser* browser, int64 id, const std::string& name,
                                 const std::string& url, bool is_main)
    : browser_(browser), id_(id), name_(name), url_(url), is_main_(is_main) {}

void ScriptTestFrame::Detach() {
  std::lock_guard<std::mutex> guard(lock_);
  attached_ = false;
}

bool ScriptTestFrame::IsValid() {
  std::lock_guard<std::mutex> guard(lock_);
  return attached_;
}

CefRefPtr<CefFrame> ScriptTestFrame::GetParent() {
  return is_main_ ? nullptr : browser_->GetMainFrame();
}

CefRefPtr<CefBrowser> ScriptTestFrame::GetBrowser() { return browser_; }

void ScriptTestFrame::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                        int start_line) {
  // Without a context, as before SetContext or after the world is disposed of, the code is
  // dropped. An exception stays in the local variable and does not reach the caller.
  if (!context_) return;
  CefRefPtr<CefV8Value> retval;
  CefRefPtr<CefV8Exception> exception;
  context_->Eval(code, script_url, start_line, retval, exception);
}

void ScriptTestFrame::LoadURL(const CefString& url) {
  std::lock_guard<std::mutex> guard(lock_);
  loaded_urls_.push_back(url.ToString());
}

std::vector<std::string> ScriptTestFrame::loaded_urls() {
  std::lock_guard<std::mutex> guard(lock_);
  return loaded_urls_;
}

CefRefPtr<ScriptTestFrame> ScriptTestBrowser::AddFrame(int64 id, const std::string& name,
                                                       const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  // Emptiness is read before the frame goes in: on a new browser, adding ids 1 and 2 gives a main
  // frame, then a sub-frame. Duplicate ids are not refused; lookups take the first match.
  CefRefPtr<ScriptTestFrame> frame = new ScriptTestFrame(this, id, name, url, frames_.empty());
  frames_.push_back(frame);
  return frame;
}

void ScriptTestBrowser::RemoveFrame(int64 id) {
  CefRefPtr<ScriptTestFrame> removed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = std::find_if(frames_.begin(), frames_.end(),
                           [id](const CefRefPtr<ScriptTestFrame>& frame) {
                             return frame->GetIdentifier() == id;
                           });
    if (it == frames_.end()) return;
    // This reference keeps the frame alive past the erase, so that Detach can run after the
    // browser's lock is released, without nesting the two locks.
    removed = *it;
    frames_.erase(it);
  }
  removed->Detach();
}

void ScriptTestBrowser::SetSink(CefProcessId target, Sink sink) {
  std::lock_guard<std::mutex> guard(lock_);
  sinks_[target] = std::move(sink);
}

std::vector<CefRefPtr<CefProcessMessage>> ScriptTestBrowser::SentMessages(CefProcessId target) {
  std::lock_guard<std::mutex> guard(lock_);
  // Indexing adds an empty entry for a target with no messages yet. The vector is a copy, but it
  // refers to the recorded message objects themselves.
  return sent_[target];
}

bool ScriptTestBrowser::IsSame(CefRefPtr<CefBrowser> that) {
  // Identity is the id alone: two objects made with the same id count as one browser.
  return that && that->GetIdentifier() == id_;
}

bool ScriptTestBrowser::HasDocument() { return GetMainFrame() != nullptr; }

CefRefPtr<CefFrame> ScriptTestBrowser::GetMainFrame() {
  std::lock_guard<std::mutex> guard(lock_);
  return frames_.empty() ? nullptr : frames_.front().get();
}

CefRefPtr<CefFrame> ScriptTestBrowser::GetFrame(int64 identifier) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const CefRefPtr<ScriptTestFrame>& frame : frames_) {
    if (frame->GetIdentifier() == identifier) return frame.get();
  }
  return nullptr;
}

CefRefPtr<CefFrame> ScriptTestBrowser::GetFrame(const CefString& name) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const CefRefPtr<ScriptTestFrame>& frame : frames_) {
    if (frame->GetName() == name) return frame.get();
  }
  return nullptr;
}

size_t ScriptTestBrowser::GetFrameCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return frames_.size();
}

void ScriptTestBrowser::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  std::lock_guard<std::mutex> guard(lock_);
  identifiers.clear();
  for (const CefRefPtr<ScriptTestFrame>& frame : frames_) {
    identifiers.push_back(frame->GetIdentifier());
  }
}

void ScriptTestBrowser::GetFrameNames(std::vector<CefString>& names) {
  std::lock_guard<std::mutex> guard(lock_);
  names.clear();
  for (const CefRefPtr<ScriptTestFrame>& frame : frames_) names.push_back(frame->GetName());
}

bool ScriptTestBrowser::SendProcessMessage(CefProcessId target_process,
                                           CefRefPtr<CefProcessMessage> message) {
  if (!message || !message->IsValid()) return false;
  // What the other side reads is a copy, as after the trip between processes.
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  Sink sink;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = sinks_.find(target_process);
    // An empty function counts as no sink, so setting one returns to recording. Messages recorded
    // earlier are not passed on to a sink set later.
    if (it == sinks_.end() || !it->second) {
      sent_[target_process].push_back(copy);
      return true;
    }
    // The sink is copied out and called unlocked, because it may send a message or set a sink
    // itself, which would deadlock under the lock.
    sink = it->second;
  }
  sink(copy);
  return true;
}

ScriptTestNode::ScriptTestNode(const std::string& tag_name, bool editable,
                               std::map<std::string, std::string> attributes)
    : tag_name_(tag_name), editable_(editable), attributes_(std::move(attributes)) {}

bool ScriptTestNode::HasElementAttribute(const CefString& attribute_name) {
  return attributes_.count(attribute_name.ToString()) != 0;
}

CefString ScriptTestNode::GetElementAttribute(const CefString& attribute_name) {
  auto it = attributes_.find(attribute_name.ToString());
  return it == attributes_.end() ? CefString() : CefString(it->second);
}

}  // namespace cef_testing
