// The off-screen browser view over a real windowless browser: the view's
// geometry answers, the frames its OpenGL context presents, and the window's
// backing scale factor reaching the browser.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSOpenGLContext.h"
#include "AppKit/NSOpenGLView.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "BrowserWindowOsrMac.h"
#include "HandlerTestEnvironment.h"
#include "gtest/gtest.h"

namespace client {
namespace {

using handler_test::PageUrl;
using handler_test::PumpUntil;

// Keeps what the test waits for: the browser, the end of loading and the window's destruction. The
// flags are set and not cleared, so a poll cannot miss a short-lived state.
class Root : public BrowserWindow::Delegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override { created = browser; }
  void OnBrowserWindowDestroyed() override { destroyed = true; }
  void OnSetAddress(const std::string&) override {}
  void OnSetTitle(const std::string&) override {}
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  void OnSetLoadingState(bool loading, bool, bool) override {
    if (!loading) loaded = true;
  }
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {}
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {}

  CefRefPtr<CefBrowser> created;
  bool loaded = false;
  bool destroyed = false;
};

// The presented frame's middle pixel, B, G, R, A.
std::vector<uint8_t> Middle(NSOpenGLContext* context, int* width, int* height) {
  const std::vector<uint8_t>& frame = context->LastFrame(width, height);
  if (frame.empty()) return {};
  // Four bytes a pixel, row by row: for 320 by 200 the middle is row 100, column 160, at byte (100
  // * 320 + 160) * 4 = 128640.
  const size_t at = (static_cast<size_t>(*height / 2) * *width + *width / 2) * 4;
  return std::vector<uint8_t>(frame.begin() + at, frame.begin() + at + 4);
}

TEST(BrowserWindowOsrTest, ViewShowsThePageAndFollowsTheBackingScale) {
  Root root;
  OsrRendererSettings settings;
  std::unique_ptr<BrowserWindowOsrMac> view(new BrowserWindowOsrMac(
      &root, PageUrl("osr-view", "<html><body style='margin:0;background:rgb(0,200,0)'>"),
      settings));
  // Without a view every answer is the fallback.
  CefRect rect(3, 4, 0, 0);
  // The rectangle starts as 3, 4, 0, 0, so the check shows that all four values were overwritten,
  // with a size that is not empty.
  view->GetViewRect(nullptr, rect);
  EXPECT_EQ(CefRect(0, 0, 1, 1), rect);
  CefScreenInfo screen;
  EXPECT_FALSE(view->GetScreenInfo(nullptr, screen));
  int sx = 0, sy = 0;
  EXPECT_FALSE(view->GetScreenPoint(nullptr, 1, 1, sx, sy));
  EXPECT_EQ(nullptr, view->GetWindowHandle());
  EXPECT_FLOAT_EQ(1.0f, view->GetDeviceScaleFactor());

  NSWindow* window = (new NSWindow)->initWithContentRect_styleMask_backing_defer(
      NSMakeRect(100, 200, 320, 200), NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
  view->CreateBrowser(window->contentView(), CefRect(0, 0, 320, 200), CefBrowserSettings(),
                      nullptr);
  ASSERT_NE(nullptr, view->GetWindowHandle());
  EXPECT_EQ(NSViewWidthSizable | NSViewHeightSizable, view->GetWindowHandle()->autoresizingMask());
  // Both are needed: the browser for closing it later, the finished load for the page's colour to
  // appear.
  ASSERT_TRUE(PumpUntil([&] { return root.created && root.loaded; }));

  auto* gl_view = static_cast<NSOpenGLView*>(view->GetWindowHandle());
  int width = 0, height = 0;
  // Polled, since loading can end before the page is painted. The page's rgb(0,200,0) reads as 0,
  // 200, 0, 255 in B, G, R, A order.
  ASSERT_TRUE(PumpUntil([&] {
    return Middle(gl_view->openGLContext(), &width, &height) ==
           std::vector<uint8_t>{0, 200, 0, 255};
  }));
  // Filled in by the last Middle call of the wait above.
  EXPECT_EQ(320, width);
  EXPECT_EQ(200, height);

  view->GetViewRect(nullptr, rect);
  EXPECT_EQ(CefRect(0, 0, 320, 200), rect);
  // A value set beforehand, to show that GetScreenInfo leaves the depth as it finds it.
  screen.depth = 30;
  ASSERT_TRUE(view->GetScreenInfo(nullptr, screen));
  EXPECT_EQ(rect, screen.rect);
  EXPECT_EQ(rect, screen.available_rect);
  EXPECT_EQ(30, screen.depth);
  // Flipped against the view's height, then on the window's origin.
  ASSERT_TRUE(view->GetScreenPoint(nullptr, 10, 10, sx, sy));
  // The window's origin is 100, 200 and the view is 200 high: x is 100 + 10 = 110, y is 200 + (200
  // - 10) = 390.
  EXPECT_EQ(110, sx);
  EXPECT_EQ(390, sy);

  // The window moves to a screen of twice the pixels.
  window->SetBackingScaleFactor(2);
  // The view knows the new factor at once, while the larger frame arrives only after the browser
  // has painted again.
  EXPECT_FLOAT_EQ(2.0f, view->GetDeviceScaleFactor());
  ASSERT_TRUE(PumpUntil([&] {
    // Middle has to be called first, because it sets the width and height compared after it: 320 *
    // 2 = 640 and 200 * 2 = 400.
    return !Middle(gl_view->openGLContext(), &width, &height).empty() && width == 640 &&
           height == 400;
  }));
  view->GetViewRect(nullptr, rect);
  // The view's rectangle stays in unscaled units; only the frame's pixels doubled.
  EXPECT_EQ(CefRect(0, 0, 320, 200), rect);
  // The view ignores factors it cannot show.
  view->SetDeviceScaleFactor(5.0f);
  view->SetDeviceScaleFactor(0.5f);
  view->SetDeviceScaleFactor(std::nanf(""));
  // Starting from 2 rather than 1 means that a fall back to the default factor would fail here
  // too.
  EXPECT_FLOAT_EQ(2.0f, view->GetDeviceScaleFactor());

  view->GetBrowser()->GetHost()->CloseBrowser(true);
  // The browser has to be gone before the view is deleted, and `root` outlives both because it was
  // declared first.
  ASSERT_TRUE(PumpUntil([&] { return root.destroyed; }));
  view.reset();
  // Released when closed, as made.
  window->close();
}

}  // namespace
}  // namespace client
