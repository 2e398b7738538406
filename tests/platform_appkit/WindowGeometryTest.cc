// Screens, window frames against content rectangles, and the notifications
// of frame changes.
#include <cstdlib>

#include "WindowTestSupport.h"

namespace {

using platform_test::ExpectRect;
using platform_test::RecordingDelegate;
using platform_test::WindowTest;

TEST(NSScreenTest, MainScreenLeavesOutMenuBarAndDockAndFollowsTheEnvironment) {
  // Only two positive numbers joined by a small "x", with nothing after them, are accepted. A
  // capital "X", a missing height, zeros, a trailing space or a negative number fall back to 1920
  // by 1080 as a whole; a valid half is not kept.
  const struct {
    const char* value;  // PLATFORM_SCREEN
    CGFloat width, height;
  } cases[] = {
      {nullptr, 1920, 1080},  {"1440x900", 1440, 900}, {"1440X900", 1920, 1080},
      {"1440x", 1920, 1080},  {"0x0", 1920, 1080},     {"1440x900 ", 1920, 1080},
      {"-5x900", 1920, 1080}, {"800x600", 800, 600},
  };
  for (const auto& c : cases) {
    if (c.value != nullptr) {
      setenv("PLATFORM_SCREEN", c.value, 1);
    } else {
      unsetenv("PLATFORM_SCREEN");
    }
    // The size is remembered once read, so it must be reset after the variable changes and before
    // the screen is asked for.
    platform::ResetMainScreenSizeForTesting();
    NSScreen* screen = NSScreen::mainScreen();
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    ExpectRect(NSMakeRect(0, 0, c.width, c.height), screen->frame());
    // 70 points are kept free at the bottom and 25 at the top, so a height of 1080 leaves 985.
    ExpectRect(NSMakeRect(0, 70, c.width, c.height - 25 - 70), screen->visibleFrame());
  }
  // Puts the default screen back for the tests that run after this one in the same process.
  unsetenv("PLATFORM_SCREEN");
  platform::ResetMainScreenSizeForTesting();
  EXPECT_EQ(1U, NSScreen::screens()->count());
  EXPECT_EQ(static_cast<id>(NSScreen::mainScreen()), NSScreen::screens()->objectAtIndex(0));
  EXPECT_EQ(1.0, NSScreen::mainScreen()->backingScaleFactor());
}

TEST_F(WindowTest, TitleBarAddsToTheContentOnlyWhenItTakesRoom) {
  const NSRect content = NSMakeRect(10, 20, 300, 200);
  // The title bar takes 22 points, so 200 becomes 222. 0x100F includes the titled bit. With
  // full-size content the bar lies over the content and adds nothing, and being resizable alone
  // adds nothing either.
  const struct {
    NSWindowStyleMask style;
    CGFloat frame_height;
  } cases[] = {
      {NSWindowStyleMaskBorderless, 200},
      {NSWindowStyleMaskTitled, 222},
      {0x100F, 222},
      {NSWindowStyleMaskTitled | NSWindowStyleMaskFullSizeContentView, 200},
      {NSWindowStyleMaskResizable, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    const NSRect frame = NSWindow::frameRectForContentRect_styleMask(content, c.style);
    ExpectRect(NSMakeRect(10, 20, 300, c.frame_height), frame);
    // The two conversions must undo each other for each style.
    ExpectRect(content, NSWindow::contentRectForFrameRect_styleMask(frame, c.style));

    NSWindow* window = MakeWindow(content, c.style);
    ExpectRect(frame, window->frame());
    ExpectRect(NSMakeRect(0, 0, 300, 200), window->contentView()->bounds());
    EXPECT_EQ(window, window->contentView()->window());
    EXPECT_EQ(c.style, window->styleMask());
    // Creating a window does not show it.
    EXPECT_FALSE(window->isVisible());
  }
}

TEST_F(WindowTest, StyleChangesKeepTheFrameAndResizeTheContent) {
  NSWindow* window = MakeWindow(NSMakeRect(0, 0, 400, 300), 0x100F);
  window->setStyleMask(window->styleMask() | NSWindowStyleMaskFullSizeContentView);
  // The frame stays 300 + 22 = 322 high; the content takes over the title bar's 22 points.
  ExpectRect(NSMakeRect(0, 0, 400, 322), window->frame());
  ExpectRect(NSMakeRect(0, 0, 400, 322), window->contentView()->frame());
  // The full-screen bit cannot be set by hand.
  window->setStyleMask(NSWindowStyleMaskTitled | NSWindowStyleMaskFullScreen);
  // Only the titled bit is left. As the full-size bit is gone too, the content shrinks back to
  // 300.
  EXPECT_EQ(NSWindowStyleMaskTitled, window->styleMask());
  ExpectRect(NSMakeRect(0, 0, 400, 300), window->contentView()->frame());
  // Buttons follow the style: a window that is not closable has a disabled close button.
  EXPECT_FALSE(window->standardWindowButton(NSWindowCloseButton)->isEnabled());
  // A window with no style bits has no close button at all, where the titled one above has a
  // disabled one.
  EXPECT_EQ(nullptr,
            MakeWindow(NSMakeRect(0, 0, 1, 1), 0)->standardWindowButton(NSWindowCloseButton));
}

TEST_F(WindowTest, FrameChangesTellTheDelegateWhatChanged) {
  NSWindow* window = MakeWindow(NSMakeRect(100, 100, 800, 600));
  RecordingDelegate delegate;
  window->setDelegate(&delegate);

  // The frame was 800 by 622 at the same origin, so only the width changes and no move is
  // reported.
  window->setFrame_display(NSMakeRect(100, 100, 900, 622), YES);
  EXPECT_EQ((std::vector<std::string>{"didResize"}), delegate.Take());
  ExpectRect(NSMakeRect(0, 0, 900, 600), window->contentView()->frame());
  window->setFrameOrigin(NSMakePoint(5, 6));
  EXPECT_EQ((std::vector<std::string>{"didMove"}), delegate.Take());
  // Setting the frame it already has must stay silent.
  window->setFrame_display(window->frame(), YES);
  EXPECT_TRUE(delegate.Take().empty());
  EXPECT_EQ(static_cast<id>(window), delegate.objects.back());

  // The content size changes, the top left corner stays.
  const CGFloat top = NSMaxY(window->frame());
  window->setContentSize(NSMakeSize(500, 400));
  // The top was 6 + 622 = 628. A content height of 400 makes the frame 422 high, so its origin
  // rises from 6 to 206; that is why a move is reported after the resize.
  ExpectRect(NSMakeRect(5, top - 422, 500, 422), window->frame());
  EXPECT_EQ((std::vector<std::string>{"didResize", "didMove"}), delegate.Take());
  // The delegate is a local variable and must be detached before it goes out of scope.
  window->setDelegate(nullptr);
}

TEST_F(WindowTest, CenterPlacesTheWindowAcrossTheVisibleFrameAboveTheMiddle) {
  // With the 22-point title bar the frame is 600 high.
  NSWindow* window = MakeWindow(NSMakeRect(0, 0, 800, 578));
  window->center();
  const NSRect frame = window->frame();
  // Half of the spare width: (1920 - 800) / 2.
  EXPECT_DOUBLE_EQ(560, frame.origin.x);
  // 985 - 600 = 385 points to spare, more of them below the window.
  EXPECT_GT(frame.origin.y - 70, 385 / 2.0);
  // The top edge may touch the menu bar at 1055 but not go under it.
  EXPECT_LE(NSMaxY(frame), 1080 - 25);
}

}  // namespace
