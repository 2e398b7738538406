// Key events of a browser's view, before and after the page sees them
// (browser process, UI thread).
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/internal/cef_types_osr.h"

// The platform's own event (a GdkEvent* here); null when there is none.
typedef void* CefEventHandle;

class CefKeyboardHandler : public virtual CefBaseRefCounted {
 public:
  // Before the page sees the key. True consumes it; setting
  // `*is_keyboard_shortcut` asks for OnKeyEvent after the page declined it.
  virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> /*browser*/, const CefKeyEvent& /*event*/,
                             CefEventHandle /*os_event*/, bool* /*is_keyboard_shortcut*/) {
    return false;
  }
  // After the page declined the key; true when handled.
  virtual bool OnKeyEvent(CefRefPtr<CefBrowser> /*browser*/, const CefKeyEvent& /*event*/,
                          CefEventHandle /*os_event*/) {
    return false;
  }
};
