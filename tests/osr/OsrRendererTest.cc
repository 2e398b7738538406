// The renderer over a real OpenGL context (Mesa's surfaceless EGL): what it
// uploads and draws is read back from the drawable.
#include "OsrRenderer.h"

#include <cstdint>
#include <vector>

#include "AppKit/NSOpenGLContext.h"
#include "AppKit/NSOpenGLPixelFormat.h"
#include "OpenGL/gl.h"
#include "gtest/gtest.h"

namespace {

using client::OsrRenderer;
using client::OsrRendererSettings;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// A page buffer: ARGB words are B, G, R, A bytes on this machine.
struct Page {
  Page(int w, int h, uint32_t colour) : width(w), height(h), pixels(size_t(w) * h, colour) {}
  void Fill(const CefRect& r, uint32_t colour) {
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) pixels[size_t(y) * width + x] = colour;
  }
  int width, height;
  std::vector<uint32_t> pixels;
};

class OsrRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADoubleBuffer,
                                                       NSOpenGLPFADepthSize, 32, 0};
    format_ = (new NSOpenGLPixelFormat)->initWithAttributes(attributes);
    ASSERT_NE(nullptr, format_) << "no OpenGL";
    context_ = (new NSOpenGLContext)->initWithFormat_shareContext(format_, nullptr);
    ASSERT_NE(nullptr, context_);
    context_->SetDrawableSize(800, 600);
    context_->makeCurrentContext();
  }
  void TearDown() override {
    NSOpenGLContext::clearCurrentContext();
    if (context_) context_->release();
    if (format_) format_->release();
  }
  // The presented frame's pixel at (x, y) from the top, as an ARGB word.
  uint32_t Shown(int x, int y) {
    context_->flushBuffer();
    int width = 0, height = 0;
    const std::vector<uint8_t>& frame = context_->LastFrame(&width, &height);
    const uint8_t* p = &frame[(size_t(y) * width + x) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  void Paint(OsrRenderer& renderer, const Page& page, const std::vector<CefRect>& rects,
             cef_paint_element_type_t type = PET_VIEW) {
    renderer.OnPaint(nullptr, type, rects, page.pixels.data(), page.width, page.height);
    renderer.Render();
  }

  NSOpenGLPixelFormat* format_ = nullptr;
  NSOpenGLContext* context_ = nullptr;
};

TEST_F(OsrRendererTest, PageRowZeroShowsAtTheTopAndOnlyDirtyAreasAreUploaded) {
  OsrRenderer renderer{OsrRendererSettings()};
  Page page(800, 600, kRed);
  page.Fill(CefRect(0, 0, 800, 10), kBlue);
  Paint(renderer, page, {CefRect(0, 0, 800, 600)});
  EXPECT_EQ(kBlue, Shown(400, 5));
  EXPECT_EQ(kRed, Shown(400, 300));

  // Changes outside the dirty rectangles stay unseen.
  page.Fill(CefRect(10, 10, 20, 20), kGreen);
  page.Fill(CefRect(100, 0, 5, 5), kGreen);
  page.Fill(CefRect(500, 500, 10, 10), kGreen);
  Paint(renderer, page, {CefRect(10, 10, 20, 20), CefRect(100, 0, 5, 5)});
  EXPECT_EQ(kGreen, Shown(10, 10));
  EXPECT_EQ(kGreen, Shown(29, 29));
  EXPECT_EQ(kGreen, Shown(102, 2));
  EXPECT_EQ(kRed, Shown(30, 30));
  EXPECT_EQ(kRed, Shown(505, 505));

  // A rectangle outside the page is skipped; the others still land.
  page.Fill(CefRect(0, 100, 5, 5), kBlue);
  Paint(renderer, page, {CefRect(790, 590, 20, 20), CefRect(0, 100, 5, 5)});
  EXPECT_EQ(kBlue, Shown(2, 102));

  // The single whole-page rectangle uploads everything again.
  Paint(renderer, page, {CefRect(0, 0, 800, 600)});
  EXPECT_EQ(kGreen, Shown(505, 505));
}

// The drawable keeps its frames, so a changed area alone is drawn again:
// the frame is the same as a whole redraw, and nothing outside is touched.
TEST_F(OsrRendererTest, ChangedAreaAloneIsDrawnAgainOnADrawableThatKeepsItsFrame) {
  OsrRenderer renderer{OsrRendererSettings()};
  Page page(800, 600, kRed);
  Paint(renderer, page, {CefRect(0, 0, 800, 600)});
  page.Fill(CefRect(10, 10, 20, 20), kBlue);
  page.Fill(CefRect(700, 550, 30, 30), kGreen);
  Paint(renderer, page, {CefRect(10, 10, 20, 20), CefRect(700, 550, 30, 30)});
  Shown(0, 0);
  int width = 0, height = 0;
  const std::vector<uint8_t> partial = context_->LastFrame(&width, &height);
  // A spin, even back to none, redraws everything.
  renderer.SetSpin(0, 0);
  renderer.Render();
  Shown(0, 0);
  EXPECT_TRUE(partial == context_->LastFrame(&width, &height));

  // Something else drawn outside the next changed area stays.
  float clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glEnable(GL_SCISSOR_TEST);
  glScissor(600, 100, 50, 50);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  page.Fill(CefRect(400, 300, 10, 10), kBlue);
  Paint(renderer, page, {CefRect(400, 300, 10, 10)});
  EXPECT_EQ(kBlue, Shown(405, 305));
  EXPECT_EQ(kRed, Shown(411, 305));
  EXPECT_EQ(kGreen, Shown(610, 460));
  // A whole-page paint draws it all again.
  Paint(renderer, page, {CefRect(0, 0, 800, 600)});
  EXPECT_EQ(kRed, Shown(610, 460));
  EXPECT_EQ(kBlue, Shown(405, 305));
}

// The gradient shows through a transparent page and around a turned one.
TEST_F(OsrRendererTest, BackgroundGradientShowsWhereThePageLetsItThrough) {
  const auto reddish = [](uint32_t c) { return ((c >> 16) & 0xFF) > 200 && (c & 0xFF) < 55; };
  const auto bluish = [](uint32_t c) { return (c & 0xFF) > 200 && ((c >> 16) & 0xFF) < 55; };
  {
    OsrRendererSettings settings;
    settings.background_color = 0x00FFFFFF;
    OsrRenderer renderer(settings);
    Page clear(800, 600, 0x00000000);
    Paint(renderer, clear, {CefRect(0, 0, 800, 600)});
    EXPECT_TRUE(reddish(Shown(400, 598))) << std::hex << Shown(400, 598);
    EXPECT_TRUE(bluish(Shown(400, 1))) << std::hex << Shown(400, 1);
    renderer.Cleanup();
  }
  OsrRenderer renderer{OsrRendererSettings()};
  Page page(800, 600, kGreen);
  Paint(renderer, page, {CefRect(0, 0, 800, 600)});
  EXPECT_EQ(kGreen, Shown(2, 598));
  // Turned half away about the vertical axis, the page leaves the sides.
  renderer.SetSpin(0, 60);
  renderer.Render();
  EXPECT_TRUE(reddish(Shown(2, 598))) << std::hex << Shown(2, 598);
  EXPECT_TRUE(bluish(Shown(2, 1))) << std::hex << Shown(2, 1);
  EXPECT_EQ(kGreen, Shown(400, 300));
  renderer.SetSpin(0, 0);
  renderer.Render();
  EXPECT_EQ(kGreen, Shown(2, 598));
}

TEST_F(OsrRendererTest, PopupIsClampedIntoThePage) {
  OsrRenderer renderer{OsrRendererSettings()};
  Page page(800, 600, kRed);
  Paint(renderer, page, {CefRect(0, 0, 800, 600)});
  struct Case {
    CefRect requested;
    CefRect placed;
  };
  const Case cases[] = {
      {CefRect(700, 500, 300, 200), CefRect(500, 400, 300, 200)},
      {CefRect(-20, 50, 300, 200), CefRect(0, 50, 300, 200)},
      {CefRect(10, 10, 900, 100), CefRect(0, 10, 900, 100)},
  };
  for (const Case& c : cases) {
    renderer.OnPopupSize(nullptr, c.requested);
    EXPECT_EQ(c.placed, renderer.GetPopupRect());
    EXPECT_EQ(c.requested, renderer.GetRequestedPopupRect());
  }
  // Sizes without area are ignored.
  renderer.OnPopupSize(nullptr, CefRect(1, 1, 0, 5));
  EXPECT_EQ(CefRect(10, 10, 900, 100), renderer.GetRequestedPopupRect());

  // A wide popup is clipped to the page.
  Page popup(900, 100, kBlue);
  Paint(renderer, popup, {CefRect(0, 0, 900, 100)}, PET_POPUP);
  EXPECT_EQ(kBlue, Shown(799, 50));
  EXPECT_EQ(kRed, Shown(400, 200));

  // Hidden, a popup paint uploads nothing.
  renderer.OnPopupShow(nullptr, false);
  EXPECT_TRUE(renderer.GetPopupRect().IsEmpty());
  Paint(renderer, page, {CefRect(0, 0, 800, 600)});
  Paint(renderer, popup, {CefRect(0, 0, 900, 100)}, PET_POPUP);
  EXPECT_EQ(kRed, Shown(400, 50));
}

TEST_F(OsrRendererTest, PopupThatNoLongerFitsIsClippedToNothing) {
  OsrRenderer renderer{OsrRendererSettings()};
  Page page(800, 600, kRed);
  Paint(renderer, page, {CefRect(0, 0, 800, 600)});
  renderer.OnPopupSize(nullptr, CefRect(700, 500, 100, 100));
  // The page shrinks under the popup.
  Page small(400, 300, kRed);
  Paint(renderer, small, {CefRect(0, 0, 400, 300)});
  Page popup(100, 100, kBlue);
  Paint(renderer, popup, {CefRect(0, 0, 100, 100)}, PET_POPUP);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(OsrRendererTest, BackgroundAlphaChoosesTransparentOrOpaqueClearing) {
  struct Case {
    cef_color_t background;
    float clear[4];
    bool blending;
  };
  const Case cases[] = {
      {0x00FFFFFF, {0, 0, 0, 0}, true},
      {0xFF102030, {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1}, false},
  };
  for (const Case& c : cases) {
    OsrRendererSettings settings;
    settings.background_color = c.background;
    OsrRenderer renderer(settings);
    renderer.Initialize();
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.clear[i], clear[i]) << c.background;
    EXPECT_EQ(c.blending, renderer.IsTransparent());
    renderer.Cleanup();
  }
}

TEST_F(OsrRendererTest, UpdateRectangleIsKeptAndOutlined) {
  OsrRendererSettings settings;
  settings.show_update_rect = true;
  OsrRenderer renderer(settings);
  Page page(800, 600, kBlue);
  Paint(renderer, page, {CefRect(0, 0, 800, 600)});
  Paint(renderer, page, {CefRect(10, 20, 30, 40), CefRect(0, 0, 1, 1)});
  EXPECT_EQ(CefRect(10, 20, 30, 40), renderer.GetUpdateRect());
  // The outline's sides run along columns 11 and 40 (rasterised onto the
  // pixel at or left of the line) between rows 20 and 59.
  auto red_near = [&](int x, int y) {
    return Shown(x, y) == kRed || Shown(x - 1, y) == kRed || Shown(x, y - 1) == kRed;
  };
  EXPECT_TRUE(red_near(40, 40));
  EXPECT_TRUE(red_near(11, 40));
  EXPECT_TRUE(red_near(25, 20));
  EXPECT_EQ(kBlue, Shown(25, 40));
  EXPECT_EQ(kBlue, Shown(60, 40));
}

TEST_F(OsrRendererTest, SpinAccumulatesAgainstTheGesture) {
  OsrRenderer renderer{OsrRendererSettings()};
  renderer.SetSpin(0, 0);
  renderer.IncrementSpin(5, -3);
  EXPECT_FLOAT_EQ(-5, renderer.GetSpinX());
  EXPECT_FLOAT_EQ(3, renderer.GetSpinY());
}

// Two windows' textures share names; each goes with its own context.
TEST_F(OsrRendererTest, TextureIsDeletedInItsOwnContext) {
  OsrRenderer first{OsrRendererSettings()};
  Page page(800, 600, kGreen);
  Paint(first, page, {CefRect(0, 0, 800, 600)});
  NSOpenGLContext* other = (new NSOpenGLContext)->initWithFormat_shareContext(format_, nullptr);
  ASSERT_NE(nullptr, other);
  other->SetDrawableSize(800, 600);
  other->makeCurrentContext();
  OsrRenderer second{OsrRendererSettings()};
  Paint(second, page, {CefRect(0, 0, 800, 600)});
  ASSERT_EQ(first.GetTextureId(), second.GetTextureId());

  context_->makeCurrentContext();
  first.Cleanup();
  EXPECT_EQ(0u, first.GetTextureId());
  other->makeCurrentContext();
  EXPECT_TRUE(glIsTexture(second.GetTextureId()));
  second.Cleanup();
  NSOpenGLContext::clearCurrentContext();
  other->release();
  context_->makeCurrentContext();
}

}  // namespace
