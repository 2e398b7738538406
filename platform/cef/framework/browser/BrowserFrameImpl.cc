/*
 * Answers frame queries from state kept in the browser process and passes script and navigation
 * requests on to the owning browser. Each request copies the browser reference under the frame's
 * lock and uses it after unlocking. BrowserHostImpl reads frames while it holds its own lock, so
 * calling it with the frame's lock held could deadlock.
 */
#include "framework/browser/BrowserFrameImpl.h"

#include "framework/browser/BrowserHostImpl.h"
#include "include/cef_v8.h"

namespace cef_framework {

BrowserFrameImpl::BrowserFrameImpl(CefRefPtr<BrowserHostImpl> browser, int64 id,
                                   CefRefPtr<BrowserFrameImpl> parent, const std::string& name)
    : id_(id), parent_(parent), name_(name), browser_(browser) {}

bool BrowserFrameImpl::IsValid() {
  std::lock_guard<std::mutex> guard(lock_);
  return valid_;
}

bool BrowserFrameImpl::IsFocused() {
  CefRefPtr<BrowserHostImpl> browser;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!valid_) return false;
    browser = browser_;
  }
  return browser && browser->focused_frame_id() == id_;
}

CefString BrowserFrameImpl::GetURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}

CefRefPtr<CefBrowser> BrowserFrameImpl::GetBrowser() {
  std::lock_guard<std::mutex> guard(lock_);
  return browser_.get();
}

// Script contexts live in the renderer only.
CefRefPtr<CefV8Context> BrowserFrameImpl::GetV8Context() { return CefRefPtr<CefV8Context>(); }

void BrowserFrameImpl::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                         int start_line) {
  CefRefPtr<BrowserHostImpl> browser;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!valid_) return;
    browser = browser_;
  }
  if (browser) browser->ExecuteJavaScriptIn(id_, code.ToString(), script_url.ToString(), start_line);
}

void BrowserFrameImpl::LoadURL(const CefString& url) {
  CefRefPtr<BrowserHostImpl> browser;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!valid_) return;
    browser = browser_;
  }
  if (browser) browser->PostNavigate(id_, url.ToString(), TT_EXPLICIT);
}

// The walk starts at the parent, so a frame is not its own descendant. The parent links are const,
// which is why no lock is taken.
bool BrowserFrameImpl::IsDescendantOf(int64 ancestor_id) const {
  for (CefRefPtr<BrowserFrameImpl> frame = parent_; frame; frame = frame->parent_) {
    if (frame->id_ == ancestor_id) return true;
  }
  return false;
}

void BrowserFrameImpl::SetUrl(const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  url_ = url;
}

void BrowserFrameImpl::Invalidate() {
  std::lock_guard<std::mutex> guard(lock_);
  valid_ = false;
}

// The first navigation gets number 1; 0 means that none has started.
int64 BrowserFrameImpl::NextNavigation() {
  std::lock_guard<std::mutex> guard(lock_);
  return ++navigation_;
}

int64 BrowserFrameImpl::navigation() const {
  std::lock_guard<std::mutex> guard(lock_);
  return navigation_;
}

void BrowserFrameImpl::DetachBrowser() {
  CefRefPtr<BrowserHostImpl> browser;
  {
    std::lock_guard<std::mutex> guard(lock_);
    valid_ = false;
    // Swapped out so that the reference is released after the lock. It breaks the cycle in which
    // browser and frame hold each other.
    browser.swap(browser_);
  }
}

}  // namespace cef_framework
