// Moves, minimises, maximises and restores the window of a browser: the
// window test page's runner, also used when a page enters full screen.
#pragma once

#include "include/cef_browser.h"

namespace client {
namespace window_test {

class WindowTestRunner {
 public:
  virtual void SetPos(CefRefPtr<CefBrowser> browser, int x, int y, int width, int height) = 0;
  virtual void Minimize(CefRefPtr<CefBrowser> browser) = 0;
  virtual void Maximize(CefRefPtr<CefBrowser> browser) = 0;
  virtual void Restore(CefRefPtr<CefBrowser> browser) = 0;
  virtual ~WindowTestRunner() {}

  // Fits `window` (top-left coordinates) inside `display`.
  static void ModifyBounds(const CefRect& display, CefRect& window);
};

}  // namespace window_test
}  // namespace client
