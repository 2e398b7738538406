/*
 * Moves and resizes a browser's window through AppKit, converting between the test page's top-left
 * coordinates and AppKit's bottom-left ones. SetPos first brings the window back to normal, then
 * turns the screen's usable area into top-left form, lets ModifyBounds fit the request into it and
 * converts the result back. A browser without a window makes each command do nothing.
 */
#include "WindowTestRunnerMac.h"

#include "AppKit/NSScreen.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "include/wrapper/cef_helpers.h"

namespace client {
namespace window_test {
namespace {

NSWindow* WindowOf(CefRefPtr<CefBrowser> browser) {
  if (!browser) return nullptr;
  NSView* view = static_cast<NSView*>(browser->GetHost()->GetWindowHandle());
  return view ? view->window() : nullptr;
}

// Brings a miniaturised or zoomed window back to its normal frame.
void RestoreWindow(NSWindow* window) {
  // performZoom toggles, so on a zoomed window it restores the earlier frame; without the isZoomed
  // test it would enlarge a normal one.
  if (window->isMiniaturized())
    window->deminiaturize(nullptr);
  else if (window->isZoomed())
    window->performZoom(nullptr);
}

}  // namespace

// The position comes in relative to the display and leaves absolute. With display (0, 23, 1440,
// 800), window (1400, 0, 300, 50) becomes (1140, 23, 300, 100).
void WindowTestRunner::ModifyBounds(const CefRect& display, CefRect& window) {
  window.x += display.x;
  window.y += display.y;
  if (window.x < display.x) window.x = display.x;
  if (window.y < display.y) window.y = display.y;
  if (window.width < 100)
    window.width = 100;
  else if (window.width >= display.width)
    window.width = display.width;
  if (window.height < 100)
    window.height = 100;
  else if (window.height >= display.height)
    window.height = display.height;
  // The far edges come last because they depend on the final size.
  if (window.x + window.width >= display.x + display.width)
    window.x = display.x + display.width - window.width;
  if (window.y + window.height >= display.y + display.height)
    window.y = display.y + display.height - window.height;
}

void WindowTestRunnerMac::SetPos(CefRefPtr<CefBrowser> browser, int x, int y, int width,
                                 int height) {
  CEF_REQUIRE_UI_THREAD();
  NSWindow* window = WindowOf(browser);
  if (!window) return;
  RestoreWindow(window);

  // A window that is on no screen is placed on the main one.
  NSScreen* screen = window->screen() ? window->screen() : NSScreen::mainScreen();
  if (!screen) return;
  const NSRect frame = screen->frame();
  const NSRect visible = screen->visibleFrame();
  // The top inset is what remains above the visible area: 900 - 807 - 70 = 23 for a screen 900
  // high whose visible part is 807 high and starts at 70.
  const CefRect display(static_cast<int>(visible.origin.x),
                        static_cast<int>(frame.size.height - visible.size.height -
                                         visible.origin.y),
                        static_cast<int>(visible.size.width),
                        static_cast<int>(visible.size.height));
  CefRect bounds(x, y, width, height);
  ModifyBounds(display, bounds);
  // The reverse flip gives the window's bottom edge: top 123 and height 100 on that screen give
  // 677.
  const NSRect placed = NSMakeRect(bounds.x, frame.size.height - bounds.height - bounds.y,
                                   bounds.width, bounds.height);
  window->setFrame_display(placed, YES);
}

void WindowTestRunnerMac::Minimize(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  if (NSWindow* window = WindowOf(browser)) window->performMiniaturize(nullptr);
}

void WindowTestRunnerMac::Maximize(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  if (NSWindow* window = WindowOf(browser)) window->performZoom(nullptr);
}

void WindowTestRunnerMac::Restore(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  if (NSWindow* window = WindowOf(browser)) RestoreWindow(window);
}

}  // namespace window_test
}  // namespace client
