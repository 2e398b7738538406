// The off-screen client handler over a real windowless browser: every render
// call reaches the off-screen delegate until it is detached, then the fixed
// answers hold.
#include <cstdlib>
#include <string>
#include <vector>

#include "ClientHandlerOsr.h"
#include "HandlerTestEnvironment.h"
#include "gtest/gtest.h"

namespace client {
namespace {

using handler_test::PageUrl;
using handler_test::PumpUntil;

// Plays both delegates of the handler and keeps one shared event list, so the order of calls
// across the two interfaces can be compared. The remaining overrides do nothing or give a constant
// answer.
class Views : public ClientHandler::Delegate, public ClientHandlerOsr::OsrDelegate {
 public:
  // ClientHandler::Delegate
  void OnBrowserCreated(CefRefPtr<CefBrowser> created) override {
    browser = created;
    events.push_back("view created");
  }
  void OnBrowserClosing(CefRefPtr<CefBrowser>) override {}
  void OnBrowserClosed(CefRefPtr<CefBrowser>) override { events.push_back("view closed"); }
  void OnSetAddress(const std::string&) override {}
  void OnSetTitle(const std::string&) override {}
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  void OnSetLoadingState(bool, bool, bool) override {}
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {}
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {}

  // ClientHandlerOsr::OsrDelegate
  void OnAfterCreated(CefRefPtr<CefBrowser>) override { events.push_back("osr created"); }
  // Detaching here, inside the close notification, is what the second half of the test relies on:
  // calls made on the handler afterwards must find no off-screen delegate. `handler` therefore has
  // to be set before a browser is created.
  void OnBeforeClose(CefRefPtr<CefBrowser>) override {
    events.push_back("osr closing");
    handler->DetachOsrDelegate();
  }
  bool GetRootScreenRect(CefRefPtr<CefBrowser>, CefRect&) override { return false; }
  // The size is in view units, not pixels. With `scale` 1 the paint is 200 x 100, with `scale` 2
  // it is 400 x 200.
  void GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override {
    rect = CefRect(0, 0, 200, 100);
  }
  bool GetScreenPoint(CefRefPtr<CefBrowser>, int, int, int&, int&) override { return false; }
  bool GetScreenInfo(CefRefPtr<CefBrowser>, CefScreenInfo& info) override {
    // Read from the field on every call, so a test can change `scale` and then make the browser
    // ask again.
    info.device_scale_factor = scale;
    return true;
  }
  void OnPopupShow(CefRefPtr<CefBrowser>, bool) override {}
  void OnPopupSize(CefRefPtr<CefBrowser>, const CefRect&) override {}
  void OnPaint(CefRefPtr<CefBrowser>, CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& rects, const void* buffer, int width,
               int height) override {
    // Popup widgets are painted through the same call with their own size, which would overwrite
    // the recorded view size.
    if (type != PET_VIEW) return;
    ++paints;
    last_width = width;
    last_height = height;
    dirty = rects;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    // Byte offset of the centre pixel at four bytes per pixel. For 200 x 100 it is (50 * 200 +
    // 100) * 4 = 40400. The cast widens the product to size_t before it can overflow an int.
    const size_t middle = (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    // The four bytes are copied out because the test compares them after this call has returned.
    middle_pixel.assign(bytes + middle, bytes + middle + 4);
  }
  void OnCursorChange(CefRefPtr<CefBrowser>, CefCursorHandle, CefRenderHandler::CursorType,
                      const CefCursorInfo&) override {}
  bool StartDragging(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>,
                     CefRenderHandler::DragOperationsMask, int, int) override {
    // Differs on purpose from the detached handler's answer: a false from the handler later shows
    // that this delegate was not asked.
    return true;
  }
  void UpdateDragCursor(CefRefPtr<CefBrowser>, CefRenderHandler::DragOperation) override {}
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser>, const CefRange&,
                                    const CefRenderHandler::RectList&) override {}
  void UpdateAccessibilityTree(CefRefPtr<CefValue>) override { ++trees; }

  CefRefPtr<ClientHandlerOsr> handler;
  CefRefPtr<CefBrowser> browser;
  std::vector<std::string> events;
  float scale = 1;
  int paints = 0;
  int trees = 0;
  int last_width = 0;
  int last_height = 0;
  std::vector<CefRect> dirty;
  std::vector<unsigned char> middle_pixel;
};

TEST(ClientHandlerOsrTest, PaintsRealPixelsUntilDetachedThenAnswersFixed) {
  Views views;
  // The same stack object serves as both delegates, so it has to stay alive until the browser has
  // closed.
  views.handler = new ClientHandlerOsr(&views, &views, "");
  CefWindowInfo info;
  info.SetAsWindowless(nullptr);
  CefBrowserSettings settings;
  settings.windowless_frame_rate = 60;
  // True only means that the request was accepted. The browser itself arrives through the delegate
  // while the loop is pumped.
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(
      info, views.handler.get(),
      PageUrl("osr", "<html><body style='margin:0;background:rgb(10,20,200)'></body></html>"),
      settings, nullptr, nullptr));
  // The buffer is in BGRA order, so rgb(10,20,200) is expected as 200, 20, 10 and an opaque 255.
  // Waiting for the colour rather than for a first paint skips frames drawn before the page has
  // its background.
  ASSERT_TRUE(PumpUntil([&] {
    return views.middle_pixel == std::vector<unsigned char>{200, 20, 10, 255};
  })) << views.paints;
  // The delegate hears of the browser before the view does.
  ASSERT_GE(views.events.size(), 2u);
  EXPECT_EQ("osr created", views.events[0]);
  EXPECT_EQ("view created", views.events[1]);
  EXPECT_EQ(200, views.last_width);
  EXPECT_EQ(100, views.last_height);
  ASSERT_FALSE(views.dirty.empty());

  // At scale 2 the page is painted in device pixels.
  views.scale = 2;
  // Makes the browser query the screen info again, which picks up the new scale.
  views.browser->GetHost()->NotifyScreenInfoChanged();
  EXPECT_TRUE(PumpUntil([&] { return views.last_width == 400 && views.last_height == 200; }));
  // Scale factors out of range are ignored.
  views.scale = 0.5f;
  views.browser->GetHost()->WasResized();
  // Requests a new frame even though the page has not changed, otherwise the wait for another
  // paint could run out.
  views.browser->GetHost()->Invalidate(PET_VIEW);
  const int paints = views.paints;
  EXPECT_TRUE(PumpUntil([&] { return views.paints > paints; }));
  // A factor of 0.5 taken at face value would give a width of 100. The width staying at 400 shows
  // that the earlier factor of 2 is still in force.
  EXPECT_EQ(400, views.last_width);

  views.browser->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(PumpUntil([&] { return views.events.back() == "view closed"; }));
  // Stepping back two entries is valid because at least two events were asserted above.
  std::vector<std::string> closing(views.events.end() - 2, views.events.end());
  EXPECT_EQ((std::vector<std::string>{"osr closing", "view closed"}), closing);

  // Position and size are treated differently without a delegate: 5 and 6 are kept, while the
  // empty size becomes 1 x 1.
  CefRect rect(5, 6, 0, 0);
  views.handler->GetViewRect(nullptr, rect);
  EXPECT_EQ(CefRect(5, 6, 1, 1), rect);
  CefScreenInfo screen;
  EXPECT_FALSE(views.handler->GetScreenInfo(nullptr, screen));
  // Arbitrary start values that show the outputs are left untouched when the call returns false.
  int x = 77, y = 88;
  EXPECT_FALSE(views.handler->GetScreenPoint(nullptr, 1, 2, x, y));
  EXPECT_EQ(77, x);
  EXPECT_EQ(88, y);
  EXPECT_FALSE(views.handler->StartDragging(nullptr, nullptr, DRAG_OPERATION_COPY, 0, 0));
  // The next two calls go straight into the handler, with no browser involved, so an unchanged
  // paint count is due to the detached delegate alone.
  const int before = views.paints;
  unsigned char pixel[4] = {0, 0, 0, 0};
  views.handler->OnPaint(nullptr, PET_VIEW, {CefRect(0, 0, 1, 1)}, pixel, 1, 1);
  views.handler->OnAccessibilityTreeChange(nullptr);
  EXPECT_EQ(before, views.paints);
  EXPECT_EQ(0, views.trees);
}

}  // namespace
}  // namespace client
