// Creation and closing of browsers (browser process, UI thread).
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"

class CefLifeSpanHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> /*browser*/) {}
  // Asked when a close starts without force. False lets the framework close
  // the browser; true means the client closes it later (CloseBrowser(true)).
  virtual bool DoClose(CefRefPtr<CefBrowser> /*browser*/) { return false; }
  // Last call for the browser; its renderer process ends after it.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) {}
};
