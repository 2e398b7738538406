// Creation and closing of browsers (browser process, UI thread).
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/internal/cef_window_info.h"

class CefClient;

class CefLifeSpanHandler : public virtual CefBaseRefCounted {
 public:
  // A page asks for a new window (window.open, a link with a target). True
  // cancels it; false lets the framework make a pop-up browser from the
  // window information, client and settings, which the handler may fill.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                             const CefString& /*target_url*/,
                             const CefString& /*target_frame_name*/,
                             cef_window_open_disposition_t /*target_disposition*/,
                             bool /*user_gesture*/, const CefPopupFeatures& /*popupFeatures*/,
                             CefWindowInfo& /*windowInfo*/, CefRefPtr<CefClient>& /*client*/,
                             CefBrowserSettings& /*settings*/, bool* /*no_javascript_access*/) {
    return false;
  }

  virtual void OnAfterCreated(CefRefPtr<CefBrowser> /*browser*/) {}
  // Asked when a close starts without force. False lets the framework close
  // the browser; true means the client closes it later (CloseBrowser(true)).
  virtual bool DoClose(CefRefPtr<CefBrowser> /*browser*/) { return false; }
  // Last call for the browser; its renderer process ends after it.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) {}
};
