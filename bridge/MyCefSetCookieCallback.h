// Sets the session cookies of a room launch and loads the room once all
// three are stored; also carries the engine's window requests to the UI
// thread (each request: this trampoline, then the root window's operation).
#pragma once

#include "WindowStateInfo.h"
#include "include/cef_browser.h"
#include "include/cef_cookie.h"

namespace client {

class MyCefSetCookieCallback : public CefSetCookieCallback {
 public:
  MyCefSetCookieCallback();

  // UI thread: writes the three cookies for the host's cookie URL.
  void SetCookie();
  // IO thread: every third completion loads the room.
  void OnComplete(bool success) override;
  // UI thread: loads the host's run URL in the target browser, retrying
  // until there is one.
  void RunRul();

  // Window trampolines, UI thread. A null browser does nothing.
  void QuitApp();
  void ToggleFullscreen(bool fullscreen, bool keep_size, CefRefPtr<CefBrowser> browser);
  void SetMinimize(CefRefPtr<CefBrowser> browser, bool minimize);
  void showWindows(int mode, CefRefPtr<CefBrowser> browser);
  void SetWindowStyle(bool normal_style, bool change_fullscreen, CefRefPtr<CefBrowser> browser);
  void SetLocalRecordState(CefRefPtr<CefBrowser> browser, bool first, bool second);
  void StartAttentionDetection(CefRefPtr<CefBrowser> browser);
  void SetCefWindowState(CefRefPtr<CefBrowser> browser, tagCEFWINSTATEINFO state);

  // UI thread only (the host sets it from its UI-thread work).
  CefRefPtr<CefBrowser> m_pTargetBrowser;
  // IO thread only.
  int m_nCompleteCount;

 private:
  IMPLEMENT_REFCOUNTING(MyCefSetCookieCallback);
};

}  // namespace client
