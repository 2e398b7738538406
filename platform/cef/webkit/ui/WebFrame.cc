/*
 * Answers for one frame by passing its work to the owning browser together with the frame's id.
 * Each forwarding method first takes its own reference through browser(), which holds the lock
 * only for the copy, so the browser is never called with the frame's lock held. Once Detach has
 * emptied that reference, loads, scripts and visits do nothing, while the name and address can
 * still be read.
 */
#include "ui/WebFrame.h"

#include "ui/WebBrowser.h"

namespace cef_webkit {

WebFrame::WebFrame(CefRefPtr<WebBrowser> browser, int64 id, CefRefPtr<WebFrame> parent,
                   const std::string& name)
    : id_(id), parent_(parent), browser_(browser), name_(name) {}

CefRefPtr<WebBrowser> WebFrame::browser() {
  std::lock_guard<std::mutex> guard(lock_);
  return browser_;
}

bool WebFrame::IsValid() { return browser() != nullptr; }

bool WebFrame::IsFocused() {
  CefRefPtr<WebBrowser> owner = browser();
  // A detached frame is never focused, even if its id is still the browser's focused one.
  return owner && owner->focused_frame_id() == id_;
}

CefString WebFrame::GetName() {
  std::lock_guard<std::mutex> guard(lock_);
  return name_;
}

CefString WebFrame::GetURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}

CefRefPtr<CefBrowser> WebFrame::GetBrowser() { return browser().get(); }

void WebFrame::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                 int start_line) {
  if (CefRefPtr<WebBrowser> owner = browser()) {
    owner->ExecuteJavaScriptIn(id_, code.ToString(), script_url.ToString(), start_line);
  }
}

void WebFrame::LoadURL(const CefString& url) {
  if (CefRefPtr<WebBrowser> owner = browser()) owner->LoadUrlIn(id_, url.ToString());
}

void WebFrame::LoadRequest(CefRefPtr<CefRequest> request) {
  CefRefPtr<WebBrowser> owner = browser();
  // A null request is dropped here, so the browser can read the request without checking it.
  if (owner && request) owner->LoadRequestIn(id_, request);
}

void WebFrame::GetSource(CefRefPtr<CefStringVisitor> visitor) {
  CefRefPtr<WebBrowser> owner = browser();
  if (owner && visitor) owner->GetSourceIn(id_, visitor);
}

void WebFrame::GetText(CefRefPtr<CefStringVisitor> visitor) {
  CefRefPtr<WebBrowser> owner = browser();
  if (owner && visitor) owner->GetTextIn(id_, visitor);
}

void WebFrame::LoadString(const CefString& string_val, const CefString& url) {
  if (CefRefPtr<WebBrowser> owner = browser())
    owner->LoadStringIn(id_, string_val.ToString(), url.ToString());
}

void WebFrame::SetUrl(const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  url_ = url;
}

void WebFrame::SetName(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  name_ = name;
}

void WebFrame::Detach() {
  // Declared before the guard so that it is destroyed after it: if this was the last reference,
  // the browser's destructor runs with the lock already released.
  CefRefPtr<WebBrowser> gone;
  std::lock_guard<std::mutex> guard(lock_);
  gone.swap(browser_);
}

}  // namespace cef_webkit
