// The windows that show a browser, as the bridge's window requests reach
// them. UI thread.
#pragma once

#include <functional>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "RootWindow.h"
#include "UiTask.h"
#include "include/cef_browser.h"

namespace client {

// The window holding the browser's view; null for a null browser or a view
// in no window.
inline NSWindow* NativeWindowOf(CefRefPtr<CefBrowser> browser) {
  if (!browser) return nullptr;
  NSView* view = static_cast<NSView*>(browser->GetHost()->GetWindowHandle());
  return view ? view->window() : nullptr;
}

// Finds the browser's root window now and runs `operation` on it in a task of
// its own; nothing for a null browser or one shown in no root window.
inline void PostToRootWindow(CefRefPtr<CefBrowser> browser,
                             std::function<void(scoped_refptr<RootWindow>)> operation) {
  if (!browser) return;
  scoped_refptr<RootWindow> window = RootWindow::GetForBrowser(browser->GetIdentifier());
  if (!window) return;
  PostUiFunction([window, operation] { operation(window); });
}

}  // namespace client
