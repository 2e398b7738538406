// The client handler's navigation, loading and display events.
#include <algorithm>
#include <cctype>
#include <mutex>

#include "AppKit/NSWorkspace.h"
#include "ClientHandler.h"
#include "ConfigParserWrapper.h"
#include "ErrorPage.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "MainContext.h"
#include "ProtocolString.h"
#include "RootWindowConfig.h"
#include "RootWindowManager.h"
#include "easylogging++.h"
#include "include/cef_task.h"
#include "my_runner.h"

namespace client {

namespace {

// Schemes the operating system opens for the page (a music player, the
// client's own room launcher).
const char* const kSystemSchemes[] = {"spotify:", "tarsel:"};
// Pop-ups go to the default web browser; nothing else may be handed over.
const char* const kPopupSchemes[] = {"http:", "https:"};
// Larger storage requests are refused.
const int64 kMaxQuotaBytes = 20 * 1024 * 1024;
// The start page is not reloaded after a crash of the crash page itself.
const char kCrashUrl[] = "chrome://crash";

// compare() limits itself to the characters that text has, so a text shorter than the prefix is
// unequal and not an error: "spot" does not start with "spotify:". The match is case-sensitive.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// N is deduced from the array, so a scheme added to either list is searched without a count to
// update.
template <size_t N>
bool StartsWithAny(const std::string& text, const char* const (&prefixes)[N]) {
  return std::any_of(std::begin(prefixes), std::end(prefixes),
                     [&](const char* prefix) { return StartsWith(text, prefix); });
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The key depends on m_isChinese, so each language can have its own page. The value is read again
// at each main-frame failure.
std::string ConfiguredErrorPage() {
  ConfigParserWrapper& config = ConfigParserWrapper::getInst();
  std::string page;
  config.GetValue(config.m_isChinese ? "ErrorPage_CN" : "ErrorPage_EN", page);
  return page;
}

void OpenInDefaultBrowser(const std::string& url) {
  // A lower-cased copy only decides; the address is handed over as given.
  if (!StartsWithAny(Lowered(url), kPopupSchemes)) {
    // The address reaches the log only through RedactToken; keep that for any new log line that
    // prints a page address.
    LOG(WARNING) << "pop-up refused (not a web address): " << RedactToken(url);
    return;
  }
  // stringWithUTF8String gives nil for bytes that are not valid UTF-8, and URLWithString gives nil
  // for text it cannot parse. Either way nothing is opened and nothing is logged.
  NSString* text = NSString::stringWithUTF8String(url.c_str());
  NSURL* parsed = text ? NSURL::URLWithString(text) : nullptr;
  if (parsed) NSWorkspace::sharedWorkspace()->openURL(parsed);
}

}  // namespace

void ClientHandler::OnFullscreenModeChange(CefRefPtr<CefBrowser>, bool fullscreen) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyFullscreen(fullscreen);
}

bool ClientHandler::OnConsoleMessage(CefRefPtr<CefBrowser>, cef_log_severity_t, const CefString&,
                                     const CefString&, int) {
  CHECK(CefCurrentlyOn(TID_UI));
  // False leaves the message to the framework's own console output.
  return false;
}

bool ClientHandler::OnAutoResize(CefRefPtr<CefBrowser>, const CefSize& new_size) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyAutoResize(new_size);
  // True tells the framework that the resize was dealt with here.
  return true;
}

void ClientHandler::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                ErrorCode errorCode, const CefString& errorText,
                                const CefString& failedUrl) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (!frame) return;
  const std::string failed_url = failedUrl.ToString();
  // The system opens these; their failure here shows nothing.
  if (errorCode == ERR_UNKNOWN_URL_SCHEME &&
      (StartsWith(failed_url, "tarsel:") || StartsWith(frame->GetURL().ToString(), "spotify:"))) {
    return;
  }
  // Chromium reports ERR_ABORTED when a load is cancelled, for instance because another navigation
  // replaced it or it became a download. An error page here would overwrite whatever came next.
  if (errorCode == ERR_ABORTED) return;
  // LoadErrorPage inserts its last argument as markup, so the framework's text has to be escaped
  // before either call below.
  const std::string error_html = EscapeHtml(errorText.ToString());
  // A failed subframe gets the generated page inside itself; the main document and the class state
  // stay as they are.
  if (!frame->IsMain()) {
    LoadErrorPage(frame, failed_url, errorCode, error_html);
    return;
  }
  // This comes before the choice of page, so the class is left whichever of the two pages is then
  // loaded.
  LeaveClassAfterMainFrameError(browser);
  const std::string error_page = ConfiguredErrorPage();
  // The configured page itself failing (offline, say) would load it again
  // for ever: that failure gets the generated page instead.
  if (!error_page.empty() && failed_url == error_page) {
    LoadErrorPage(frame, failed_url, errorCode, error_html);
    return;
  }
  frame->LoadURL(error_page);
}

void ClientHandler::LeaveClassAfterMainFrameError(CefRefPtr<CefBrowser> browser) {
  // The lock covers the lookup, the comparison and both calls on the runner. std::mutex is not
  // recursive, so a caller that already holds m_Runner_lock must not call this.
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(false);
  // Other windows (tabs, developer tools) failing leave the class alone.
  if (!runner || !browser || !runner->m_pBrowser ||
      runner->m_pBrowser->GetIdentifier() != browser->GetIdentifier()) {
    return;
  }
  // Native closing is enabled and entering a class disabled together, and only when the failed
  // browser has the same identifier as the runner's own.
  runner->EnableNativeClose(true);
  runner->EnableEnterClass(false);
}

bool ClientHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request, bool user_gesture,
                                   bool is_redirect) {
  CHECK(CefCurrentlyOn(TID_UI));
  // The router cancels the queries still pending for a frame that navigates away. It should hear
  // only of navigations that go ahead, which holds here because the method returns false for each
  // one; a future "return true" path would have to come before this call.
  if (message_router_) message_router_->OnBeforeBrowse(browser, frame);
  NotifyBeforeBrowse(browser, frame, request, user_gesture, is_redirect);
  return false;
}

bool ClientHandler::OnOpenURLFromTab(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                     const CefString& target_url,
                                     WindowOpenDisposition target_disposition, bool) {
  // Only requests for a new tab are taken over. For other dispositions, false lets the framework
  // continue the navigation itself.
  if (target_disposition != WOD_NEW_FOREGROUND_TAB &&
      target_disposition != WOD_NEW_BACKGROUND_TAB) {
    return false;
  }
  // The config starts with the main address as its url, so the target must be assigned before the
  // window is created. The new window renders off screen exactly when this handler does. True then
  // stops the source browser from opening the address too.
  RootWindowConfig config;
  config.with_controls = true;
  config.with_osr = off_screen_;
  config.url = target_url.ToString();
  MainContext::Get()->GetRootWindowManager()->CreateRootWindow(config);
  return true;
}

bool ClientHandler::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                  const CefString& target_url, const CefString&,
                                  cef_window_open_disposition_t, bool, const CefPopupFeatures&,
                                  CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&,
                                  bool*) {
  CHECK(CefCurrentlyOn(TID_UI));
  // The result of the hand-over is not looked at: true cancels the pop-up in either case, so a
  // refused address opens nowhere and no pop-up browser is created inside the program.
  OpenInDefaultBrowser(target_url.ToString());
  return true;
}

bool ClientHandler::OnQuotaRequest(CefRefPtr<CefBrowser>, const CefString&, int64 new_size,
                                   CefRefPtr<CefRequestCallback> callback) {
  CHECK(CefCurrentlyOn(TID_IO));
  // The limit is 20 * 1024 * 1024 = 20971520 bytes and is inclusive: a request for exactly that is
  // granted, one for 20971521 is refused. The answer travels through the callback; the return
  // value only says that the request was handled. This runs on the IO thread, unlike the other
  // events here, so it must not touch state owned by the UI thread.
  if (callback) callback->Continue(new_size <= kMaxQuotaBytes);
  return true;
}

void ClientHandler::OnProtocolExecution(CefRefPtr<CefBrowser>, const CefString& url,
                                        bool& allow_os_execution) {
  CHECK(CefCurrentlyOn(TID_UI));
  // For other schemes the flag keeps the value the framework passed in.
  if (StartsWithAny(url.ToString(), kSystemSchemes)) allow_os_execution = true;
}

void ClientHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                              TerminationStatus status) {
  CHECK(CefCurrentlyOn(TID_UI));
  LOG(INFO) << "Render Process Terminated. status:[" << static_cast<int>(status) << "]";
  // The router is told before the early returns below, so queries pending from the dead process
  // are cancelled even when no page is reloaded.
  if (message_router_) message_router_->OnRenderProcessTerminated(browser);
  if (start_url_.empty() || start_url_ == kCrashUrl) return;
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame) return;
  const std::string url = frame->GetURL().ToString();
  if (url.empty()) return;
  // The crashed page is the start page itself: loading it again would crash
  // again.
  if (StartsWith(Lowered(url), Lowered(start_url_).c_str())) return;
  // Reached only from a page whose address does not begin with the start address, ignoring case.
  // With a start page ending in "/app", a crash at "/APP?room=1" on the same host counts as the
  // start page and stays as it is, while a crash at "/help" brings the user back to the start
  // page.
  frame->LoadURL(start_url_);
}

}  // namespace client
