/*
 * Decides whether a root window may close, and passes native window events on to the browser view
 * and the engine runner. A close request goes through windowShouldClose in stages: quit flag,
 * exempt addresses, engine host, user question, browser. The last three can answer NO, and the
 * window then stays open until it is asked again. Once a close is granted, CloseNow queues
 * cleanup, which reports to the root window and gives up the delegate's own reference. Code here
 * that fetches the runner holds m_Runner_lock from the lookup to the last use.
 */
#include "RootWindowDelegate.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "ConfigParserWrapper.h"
#include "EngineWindowNotices.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "RootWindowMac.h"
#include "WindowPageEvent.h"
#include "my_runner.h"

namespace {

constexpr int kLoadAnimWidth = 240;
constexpr int kLoadAnimHeight = 260;

std::string ConfigValue(const char* key) {
  std::string value;
  ConfigParserWrapper::getInst().GetValue(key, value);
  return value;
}

NSString* Text(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

// The built-in room-entry address, from two settings; empty without them.
// It carries an access key, so it is compared only, never logged.
std::string RoomEntryAddress() {
  // Both settings are needed; with one missing the result is empty, so a half-built address is not
  // compared with the page's.
  const std::string host = ConfigValue("RoomWebHost");
  const std::string key = ConfigValue("RoomAccessKey");
  if (host.empty() || key.empty()) return std::string();
  return "http://" + host + "/web/room_elevator/access?t=" + key + "&log=info";
}

CefRefPtr<CefBrowser> BrowserOf(client::RootWindowMac* root_window) {
  return root_window ? root_window->GetBrowser() : nullptr;
}

// The lock covers the lookup and the call, so the pointer is used under the lock it was fetched
// with. Without a runner nothing is reported.
void TellEngineHostWindowIsKey(bool key) {
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  if (client::my_runner* runner = client::my_runner::GetInstance(false))
    runner->setWindowIsKey(key);
}

}  // namespace

RootWindowDelegate* RootWindowDelegate::initWithWindow_andRootWindow(
    NSWindow* window, client::RootWindowMac* root_window) {
  window_ = window;
  root_window_ = root_window;
  window_->setDelegate(this);
  NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
  // Hiding is an event of the application, not of the window, so it does not arrive through the
  // window delegate and needs its own registration.
  center->addObserver_selector_name_object(this, &RootWindowDelegate::applicationDidHide,
                                           NSApplicationDidHideNotification, nullptr);
  center->addObserver_selector_name_object(this, &RootWindowDelegate::applicationDidUnhide,
                                           NSApplicationDidUnhideNotification, nullptr);
  return this;
}

RootWindowDelegate::~RootWindowDelegate() {
  // The notification center does not retain its observers; an entry left behind would point to a
  // deleted object.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// The inner block drops the runner lock before the root window is restyled, so SetWindowStyle runs
// without it.
void RootWindowDelegate::LeaveClassMode() {
  {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    if (client::my_runner* runner = client::my_runner::GetInstance(false)) {
      runner->EnableEnterClass(false);
      runner->EnableNativeClose(true);
    }
  }
  if (root_window_) root_window_->SetWindowStyle(true, false);
}

void RootWindowDelegate::goBack(id) {
  LeaveClassMode();
  if (CefRefPtr<CefBrowser> browser = BrowserOf(root_window_)) browser->GoBack();
}

void RootWindowDelegate::goForward(id) {
  LeaveClassMode();
  if (CefRefPtr<CefBrowser> browser = BrowserOf(root_window_)) browser->GoForward();
}

void RootWindowDelegate::reload(id) {
  LeaveClassMode();
  if (CefRefPtr<CefBrowser> browser = BrowserOf(root_window_)) browser->Reload();
}

void RootWindowDelegate::goHome(id) {
  LeaveClassMode();
  const std::string url = ConfigValue("DefaultURL");
  if (CefRefPtr<CefBrowser> browser = BrowserOf(root_window_))
    browser->GetMainFrame()->LoadURL(url);
}

// Unlike the toolbar buttons, this leaves class mode as it is. A sender that is not a text field
// is ignored.
void RootWindowDelegate::takeURLStringValueFrom(id sender) {
  CefRefPtr<CefBrowser> browser = BrowserOf(root_window_);
  NSTextField* field = dynamic_cast<NSTextField*>(sender);
  if (!browser || !field) return;
  std::string url = field->stringValue()->stdString();
  if (NSURL* parsed = NSURL::URLWithString(field->stringValue())) {
    if (parsed->scheme() == nullptr) url = "http://" + url;
  }
  browser->GetMainFrame()->LoadURL(url);
}

void RootWindowDelegate::windowDidBecomeKey(NSNotification*) {
  if (root_window_) {
    // The view can be gone while the native window still lives, because OnBrowserWindowDestroyed
    // drops the browser side first.
    if (client::BrowserWindow* view = root_window_->browser_window()) view->SetFocus(true);
    root_window_->owner()->OnRootWindowActivated(root_window_);
  }
  TellEngineHostWindowIsKey(true);
  isActivate_ = true;
}

void RootWindowDelegate::windowDidResignKey(NSNotification*) {
  if (root_window_) {
    if (client::BrowserWindow* view = root_window_->browser_window()) view->SetFocus(false);
  }
  TellEngineHostWindowIsKey(false);
  isActivate_ = false;
}

void RootWindowDelegate::windowDidMiniaturize(NSNotification*) {
  if (root_window_) {
    if (client::BrowserWindow* view = root_window_->browser_window()) view->Hide();
  }
  client::TellEngineWindowMinimized(true);
  isMinimize_ = true;
}

void RootWindowDelegate::windowDidDeminiaturize(NSNotification*) {
  if (root_window_) {
    if (client::BrowserWindow* view = root_window_->browser_window()) view->Show();
  }
  client::TellEngineWindowMinimized(false);
  isMinimize_ = false;
}

// A miniaturised window's browser is hidden already and stays so.
void RootWindowDelegate::applicationDidHide(NSNotification*) {
  if (!root_window_ || (window_ && window_->isMiniaturized())) return;
  if (client::BrowserWindow* view = root_window_->browser_window()) view->Hide();
}

void RootWindowDelegate::applicationDidUnhide(NSNotification*) {
  // Without the miniaturised check, unhiding the application would show the browser of a window
  // that is still in the Dock.
  if (!root_window_ || (window_ && window_->isMiniaturized())) return;
  if (client::BrowserWindow* view = root_window_->browser_window()) view->Show();
}

NSSize RootWindowDelegate::windowWillResize_toSize(NSWindow*, NSSize frame_size) {
  if (!root_window_) return frame_size;
  NSSize size = frame_size;
  // A limit counts when both its numbers are positive. The minimum is applied last and wins a
  // conflict: with a maximum of 1000x700 and a minimum of 800x600, a drag to 1200x500 gives
  // 1000x600.
  if (root_window_->max_width() > 0 && root_window_->max_height() > 0) {
    size.width = std::min<CGFloat>(size.width, root_window_->max_width());
    size.height = std::min<CGFloat>(size.height, root_window_->max_height());
  }
  if (root_window_->min_width() > 0 && root_window_->min_height() > 0) {
    size.width = std::max<CGFloat>(size.width, root_window_->min_width());
    size.height = std::max<CGFloat>(size.height, root_window_->min_height());
  }
  window_size_ = size;
  if (NSView* anim = root_window_->load_anim_view()) {
    // The content view still has its old size here, so just its origin is used and the centre
    // comes from the new size: 1000x700 puts the animation at 380,220 from that origin.
    const NSRect content = window_->contentView()->frame();
    anim->setFrame(NSMakeRect((static_cast<int>(size.width) - kLoadAnimWidth) * 0.5 +
                                  content.origin.x,
                              (static_cast<int>(size.height) - kLoadAnimHeight) * 0.5 +
                                  content.origin.y,
                              kLoadAnimWidth, kLoadAnimHeight));
  }
  return size;
}

bool RootWindowDelegate::AddressSkipsHandshake() const {
  if (!root_window_) return false;
  const std::string url = root_window_->current_url();
  if (url == "chrome://webrtc-internals/" ||
      url == "chrome-devtools://devtools/devtools_app.html")
    return true;
  const std::string room_entry = RoomEntryAddress();
  // The empty check matters: without the two settings, a window that has no address yet would
  // otherwise match and skip the handshake.
  return !room_entry.empty() && url == room_entry;
}

RootWindowDelegate::CloseStep RootWindowDelegate::AskEngineHost() {
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  client::my_runner* runner = client::my_runner::GetInstance(false);
  if (!runner || runner->m_bDestroyed) {
    // Without an engine host there is no page to ask; a window whose browser
    // is gone has nothing left to confirm either.
    return root_window_ && root_window_->browser_window() ? CloseStep::kAskUser
                                                          : CloseStep::kClose;
  }
  // The page decides while native close is off or a class is entered, unless the runner is
  // quitting. It gets a Shutdown event and the window stays open; closing then takes another
  // request.
  if (runner->m_pFrame && (!runner->m_bNativeCloseEnabled || runner->m_bEnterClass) &&
      !runner->m_bQuitting) {
    client::RunPageEventLocked(
        runner, client::PageEventScript("{\"funcName\":\"Shutdown\",\"params\":{\"code\":0}}"));
    return CloseStep::kKeepOpen;
  }
  return CloseStep::kAskUser;
}

bool RootWindowDelegate::UserConfirmsClose() {
  const bool chinese = ConfigParserWrapper::getInst().m_isChinese;
  const std::string name = ConfigValue(chinese ? "TitleName_CN" : "TitleName_EN");
  NSAlert* alert = new NSAlert;
  alert->setMessageText(Text(""));
  alert->setInformativeText(Text(chinese ? "你确定要关闭\"" + name + "\"吗?"
                                         : "Are you sure to close \"" + name + "\"?"));
  // The order of adding fixes the return codes: close is the first button and cancel the second.
  // Swapping them would reverse the answer below.
  alert->addButtonWithTitle(Text(chinese ? "关闭" : "close"));
  alert->addButtonWithTitle(Text(chinese ? "取消" : "cancel"));
  alert->setShowsHelp(NO);
  alert->setAlertStyle(NSAlertStyleInformational);
  const NSModalResponse answer = alert->runModal();
  alert->release();
  return answer != NSAlertSecondButtonReturn;
}

bool RootWindowDelegate::AskBrowserToClose() {
  if (!root_window_) return false;
  client::BrowserWindow* view = root_window_->browser_window();
  // A browser that is already closing yields false, which lets the second close request go through
  // instead of starting over.
  if (!view || view->IsClosing()) return false;
  CefRefPtr<CefBrowser> browser = view->GetBrowser();
  if (!browser) return false;
  // Runs the page's unload handlers; the framework then asks the window to
  // close once more.
  browser->GetHost()->CloseBrowser(false);
  return true;
}

BOOL RootWindowDelegate::CloseNow(NSWindow* window) {
  if (root_window_) root_window_->OnNativeWindowClosing();
  // The window is not released when closed; this balances its creation.
  window->autorelease();
  // Queued rather than called, so the window can finish closing first. The window and the delegate
  // are retained until cleanup has run, which keeps both valid after the autorelease above.
  performSelectorOnMainThread_withObject_waitUntilDone(&RootWindowDelegate::cleanup, window, NO);
  return YES;
}

BOOL RootWindowDelegate::windowShouldClose(NSWindow* window) {
  if (want_quit_app_) return CloseNow(window);
  if (!AddressSkipsHandshake()) {
    const CloseStep step = AskEngineHost();
    if (step == CloseStep::kKeepOpen) return NO;
    if (step == CloseStep::kClose) return CloseNow(window);
    if (need_confirm_) {
      // Cleared before the alert, whose modal loop could deliver another close request and open a
      // second alert. It stays cleared after a yes, so the request that follows the unload
      // handlers does not ask again.
      need_confirm_ = false;
      if (!UserConfirmsClose()) {
        need_confirm_ = true;
        return NO;
      }
    }
  }
  // In a plain close the first pass ends here with NO while the page unloads; the second finds the
  // browser closing and goes on to CloseNow. The force flag skips this step but not the ones
  // above.
  if (!force_close_ && AskBrowserToClose()) return NO;
  return CloseNow(window);
}

void RootWindowDelegate::cleanup(NSWindow* window) {
  if (root_window_) root_window_->OnNativeWindowClosed();
  if (window && window->delegate() == this) window->setDelegate(nullptr);
  // Must stay last: it may delete this object. The root window is not touched after its report
  // either, since that may have ended its life.
  release();
}
