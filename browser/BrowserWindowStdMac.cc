/*
 * Hosts a browser as a native child view on macOS. The constructor makes the client handler,
 * CreateBrowser passes it to the framework, and the browser comes back through that handler. A
 * popup instead starts in a temporary view and is moved by ShowPopup.
 */
#include "BrowserWindowStdMac.h"

#include "AppKit/NSView.h"
#include "ClientHandlerStd.h"
#include "MainMessageLoop.h"
#include "easylogging++.h"

namespace client {

BrowserWindowStdMac::BrowserWindowStdMac(BrowserWindow::Delegate* delegate,
                                         const std::string& startup_url)
    : BrowserWindow(delegate) {
  // The handler gets a plain pointer to this view, so it must be detached before the view goes.
  client_handler_ = new ClientHandlerStd(this, startup_url);
}

BrowserWindowStdMac::~BrowserWindowStdMac() {
  // A handler still held here must not report to a deleted view.
  if (client_handler_) client_handler_->DetachDelegate();
  client_handler_ = nullptr;
  browser_ = nullptr;
}

void BrowserWindowStdMac::CreateBrowser(NSView* parent_view, const CefRect& rect,
                                        const CefBrowserSettings& settings,
                                        CefRefPtr<CefRequestContext> request_context) {
  REQUIRE_MAIN_THREAD();
  CefWindowInfo window_info;
  window_info.SetAsChild(parent_view, rect.x, rect.y, rect.width, rect.height);
  // Success only means the request was accepted; browser_ stays null until OnBrowserCreated.
  if (!CefBrowserHost::CreateBrowser(window_info, client_handler_.get(),
                                     client_handler_->startup_url(), settings, nullptr,
                                     request_context)) {
    LOG(ERROR) << "the browser could not be created";
  }
}

void BrowserWindowStdMac::GetPopupConfig(NSView* temp_view, CefWindowInfo& windowInfo,
                                         CefRefPtr<CefClient>& client, CefBrowserSettings&) {
  // The empty rectangle is provisional: ShowPopup sets the real size.
  windowInfo.SetAsChild(temp_view, 0, 0, 0, 0);
  // Sharing this handler brings the popup's events to this view.
  client = client_handler_.get();
}

void BrowserWindowStdMac::ShowPopup(NSView* parent_view, int, int, size_t width, size_t height) {
  REQUIRE_MAIN_THREAD();
  NSView* view = GetWindowHandle();
  // Before OnBrowserCreated there is no view to move, and the call does nothing.
  if (!view || !parent_view) return;
  // The old superview holds the view's last reference but one.
  view->retain();
  view->removeFromSuperview();
  parent_view->addSubview(view);
  view->setFrameSize(NSMakeSize(static_cast<int>(width), static_cast<int>(height)));
  view->release();
}

// The browser's view follows its superview: nothing to do for these.
void BrowserWindowStdMac::Show() {}

void BrowserWindowStdMac::Hide() {}

void BrowserWindowStdMac::SetBounds(int, int, size_t, size_t) {}

void BrowserWindowStdMac::SetFocus(bool) {}

NSView* BrowserWindowStdMac::GetWindowHandle() const {
  if (!browser_) return nullptr;
  return static_cast<NSView*>(browser_->GetHost()->GetWindowHandle());
}

}  // namespace client
