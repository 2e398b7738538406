/*
 * Launching a room runs from SetCookie, which hands this object over as the completion callback,
 * through OnComplete, which counts on the IO thread, to RunRul back on the UI thread, which loads
 * the page. The host's launch fields are read under the host lock. The remaining methods wrap one
 * root-window operation each in a lambda for PostToRootWindow.
 */
#include "MyCefSetCookieCallback.h"

#include <mutex>
#include <string>

#include "BrowserWindows.h"
#include "SessionCookies.h"
#include "include/wrapper/cef_closure_task.h"
#include "my_runner.h"

namespace client {

namespace {

// Must equal the number of completions one SetCookie call brings: a lower value would load the
// room too early, a higher one would leave it waiting.
const int kSessionCookieCount = 3;

}  // namespace

MyCefSetCookieCallback::MyCefSetCookieCallback() : m_nCompleteCount(0) {}

void MyCefSetCookieCallback::SetCookie() {
  CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
  // Held through the write, because the arguments are the runner's own fields. With no runner or
  // manager nothing is written, so no completion follows and no room load is posted.
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(true);
  if (!runner || !manager) return;
  WriteSessionCookies(manager, runner->m_CookieUrl, runner->m_Token, runner->m_CookieDomain, this);
}

void MyCefSetCookieCallback::OnComplete(bool) {
  // Completions are counted whatever their result. Counts 1 and 2 return here; 3 resets the
  // counter for the next launch and posts the load.
  if (++m_nCompleteCount < kSessionCookieCount) return;
  m_nCompleteCount = 0;
  CefPostTask(TID_UI, base::Bind(&MyCefSetCookieCallback::RunRul, this));
}

void MyCefSetCookieCallback::RunRul() {
  std::string url;
  {
    // The lock covers only the copy of the URL, so LoadURL runs without it.
    std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
    my_runner* runner = my_runner::GetInstance(true);
    if (runner) url = runner->m_RunUrl;
  }
  if (m_pTargetBrowser) {
    m_pTargetBrowser->GetMainFrame()->LoadURL(url);
    return;
  }
  // Each retry reads the URL again, so a launch that arrives while waiting for the browser
  // replaces the earlier one.
  CefPostTask(TID_UI, base::Bind(&MyCefSetCookieCallback::RunRul, this));
}

void MyCefSetCookieCallback::QuitApp() {
  if (!m_pTargetBrowser) return;
  PostToRootWindow(m_pTargetBrowser,
                   [](scoped_refptr<RootWindow> window) { window->EnableConfirmBox(false); });
  // True forces the close, so the page's unload handler cannot cancel it.
  m_pTargetBrowser->GetHost()->CloseBrowser(true);
}

void MyCefSetCookieCallback::ToggleFullscreen(bool fullscreen, bool keep_size,
                                              CefRefPtr<CefBrowser> browser) {
  PostToRootWindow(browser, [fullscreen, keep_size](scoped_refptr<RootWindow> window) {
    window->ToggleFullscreen(fullscreen, keep_size);
  });
}

void MyCefSetCookieCallback::SetMinimize(CefRefPtr<CefBrowser> browser, bool minimize) {
  PostToRootWindow(browser,
                   [minimize](scoped_refptr<RootWindow> window) { window->SetMinimize(minimize); });
}

void MyCefSetCookieCallback::showWindows(int mode, CefRefPtr<CefBrowser> browser) {
  PostToRootWindow(browser, [mode](scoped_refptr<RootWindow> window) {
    // The cast maps nothing: mode must already be the number of a ShowMode value.
    window->Show(static_cast<RootWindow::ShowMode>(mode));
  });
}

void MyCefSetCookieCallback::SetWindowStyle(bool normal_style, bool change_fullscreen,
                                            CefRefPtr<CefBrowser> browser) {
  PostToRootWindow(browser, [normal_style, change_fullscreen](scoped_refptr<RootWindow> window) {
    window->SetWindowStyle(normal_style, change_fullscreen);
  });
}

void MyCefSetCookieCallback::SetLocalRecordState(CefRefPtr<CefBrowser> browser, bool first,
                                                 bool second) {
  PostToRootWindow(browser, [first, second](scoped_refptr<RootWindow> window) {
    window->SetLocalRecordState(first, second);
  });
}

void MyCefSetCookieCallback::StartAttentionDetection(CefRefPtr<CefBrowser> browser) {
  PostToRootWindow(browser,
                   [](scoped_refptr<RootWindow> window) { window->StartAttentionDetection(); });
}

void MyCefSetCookieCallback::SetCefWindowState(CefRefPtr<CefBrowser> browser,
                                               tagCEFWINSTATEINFO state) {
  PostToRootWindow(browser,
                   [state](scoped_refptr<RootWindow> window) { window->SetCefWindowState(state); });
}

}  // namespace client
