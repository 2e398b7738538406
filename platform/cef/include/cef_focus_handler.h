// Keyboard focus of a browser's view (browser process, UI thread).
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"

typedef enum {
  // A navigation gives the view the focus.
  FOCUS_SOURCE_NAVIGATION = 0,
  // The system does: the window became key, or the user clicked.
  FOCUS_SOURCE_SYSTEM,
} cef_focus_source_t;

class CefFocusHandler : public virtual CefBaseRefCounted {
 public:
  // The focus leaves the page's last (`next`) or first element.
  virtual void OnTakeFocus(CefRefPtr<CefBrowser> /*browser*/, bool /*next*/) {}
  // The view is about to take the focus; true keeps it from taking it.
  virtual bool OnSetFocus(CefRefPtr<CefBrowser> /*browser*/, cef_focus_source_t /*source*/) {
    return false;
  }
  virtual void OnGotFocus(CefRefPtr<CefBrowser> /*browser*/) {}
};
