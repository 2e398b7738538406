/*
 * Relays one browser's events to the root window and holds the browser from its creation to its
 * close. The client handler calls in on the main thread. Creation stores the browser, offers it to
 * the engine host and then tells the delegate; the start of a close sets the closing flag; the end
 * of it drops the browser and the handler before the delegate's last call.
 */
#include "BrowserWindow.h"

#include <mutex>

#include "ConfigParserWrapper.h"
#include "MainMessageLoop.h"
#include "RootWindow.h"
#include "easylogging++.h"
#include "my_runner.h"

namespace client {

namespace {

// Without a configured default size the first window opens maximised.
bool HasDefaultWindowSize() {
  // A key that is present but empty counts as not configured.
  std::string size;
  return ConfigParserWrapper::getInst().GetValue("WindowDefaultSize", size) && !size.empty();
}

// The first browser of the process becomes the engine host's main browser.
void OfferAsMainBrowser(CefRefPtr<CefBrowser> browser) {
  // Held from the test of m_pBrowser to the end, so two browsers cannot both claim the host. The
  // mutex is not recursive: what is called below must not take it again on this thread.
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(false);
  if (!runner || runner->m_pBrowser) return;
  runner->setBrowser(browser);
  if (!HasDefaultWindowSize()) runner->showWindows(RootWindow::ShowMaximized);
}

}  // namespace

BrowserWindow::BrowserWindow(Delegate* delegate) : delegate_(delegate), is_closing_(false) {
  // The event methods use the delegate without a null test.
  CHECK(delegate_);
}

BrowserWindow::~BrowserWindow() {}

void BrowserWindow::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  CHECK(!browser_);
  browser_ = browser;
  OfferAsMainBrowser(browser);
  delegate_->OnBrowserCreated(browser);
}

void BrowserWindow::OnBrowserClosing(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  CHECK(browser_);
  // Compared by identifier, as two references to one browser may be different wrapper objects.
  CHECK(browser->GetIdentifier() == browser_->GetIdentifier());
  is_closing_ = true;
  delegate_->OnBrowserWindowClosing();
}

void BrowserWindow::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  // A close is accepted even when no browser was stored here.
  if (browser_) {
    CHECK(browser->GetIdentifier() == browser_->GetIdentifier());
    browser_ = nullptr;
  }
  if (client_handler_) {
    // Detached before the release: tasks still queued keep the handler alive, and they must find
    // no delegate.
    client_handler_->DetachDelegate();
    client_handler_ = nullptr;
  }
  // The delegate may delete this view: nothing may follow.
  delegate_->OnBrowserWindowDestroyed();
}

void BrowserWindow::OnSetAddress(const std::string& url) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetAddress(url);
}

void BrowserWindow::OnSetTitle(const std::string& title) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetTitle(title);
}

void BrowserWindow::OnSetFullscreen(bool fullscreen) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetFullscreen(fullscreen);
}

void BrowserWindow::OnAutoResize(const CefSize& new_size) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnAutoResize(new_size);
}

void BrowserWindow::OnSetLoadingState(bool isLoading, bool canGoBack, bool canGoForward) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetLoadingState(isLoading, canGoBack, canGoForward);
}

void BrowserWindow::OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetDraggableRegions(regions);
}

void BrowserWindow::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request, bool user_gesture,
                                   bool is_redirect) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnBeforeBrowse(browser, frame, request, user_gesture, is_redirect);
}

void BrowserWindow::SetDeviceScaleFactor(float) {}

float BrowserWindow::GetDeviceScaleFactor() const { return 1.0f; }

CefRefPtr<CefBrowser> BrowserWindow::GetBrowser() const {
  REQUIRE_MAIN_THREAD();
  return browser_;
}

bool BrowserWindow::IsClosing() const {
  REQUIRE_MAIN_THREAD();
  return is_closing_;
}

void BrowserWindow::SetLocalRecordState(bool on, bool first_source) {
  REQUIRE_MAIN_THREAD();
  // After the close the handler is gone and the request is dropped.
  if (client_handler_) client_handler_->SetLocalRecordState(on, first_source);
}

}  // namespace client
