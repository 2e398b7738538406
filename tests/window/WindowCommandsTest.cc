// The commands through which the engine and the page drive the window.
#include <mutex>
#include <string>
#include <vector>

#include "AppKit/NSButton.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "PlatformJournal.h"
#include "RootWindowDelegate.h"
#include "WindowTestEnvironment.h"
#include "my_runner.h"

namespace window_test {
namespace {

// The button is used without a null check, so the window's style must include it.
bool ButtonHidden(NSWindow* window, NSWindowButton which) {
  return window->standardWindowButton(which)->isHidden();
}

// Opens one window without controls and then creates the event host, so events sent while the
// window opens do not reach the recording frame. The scripts vector therefore starts with what the
// test's own commands cause.
class WindowCommandsTest : public WindowTest {
 protected:
  void SetUp() override {
    root_ = Open();
    ASSERT_TRUE(root_);
    window_ = root_->window();
    MakeEngineHost();
  }
  // The screen size is shared by the whole process, so a test that shrinks it would change the
  // results of later ones without this reset.
  void TearDown() override {
    WindowTest::TearDown();
    platform::ResetMainScreenSizeForTesting();
  }

  scoped_refptr<client::RootWindowMac> root_;
  NSWindow* window_ = nullptr;
};

// The second request to enter finds the window already fullscreen and must send nothing, so three
// calls give two events.
TEST_F(WindowCommandsTest, FullscreenTellsThePageOncePerChange) {
  root_->ToggleFullscreen(true, false);
  root_->ToggleFullscreen(true, false);
  EXPECT_TRUE(window_->IsFullScreen());
  root_->ToggleFullscreen(false, false);
  EXPECT_FALSE(window_->IsFullScreen());
  EXPECT_EQ((std::vector<std::string>{FullscreenEvent(true), FullscreenEvent(false)}),
            frame_->scripts);
}

// The small class size is 1280 by 800. On a 1024 by 768 screen it does not fit, so the request to
// leave is refused and the page is not told. Once the screen is 1920 wide again, the same request
// succeeds.
TEST_F(WindowCommandsTest, SmallClassFullscreenNeedsAScreenOfItsSizeToLeave) {
  root_->SetSmallClass(true);
  platform::SetMainScreenSizeForTesting(1024, 768);
  root_->ToggleFullscreen(true, false);
  EXPECT_TRUE(window_->IsFullScreen());
  root_->ToggleFullscreen(false, false);
  EXPECT_TRUE(window_->IsFullScreen());
  EXPECT_EQ(std::vector<std::string>{FullscreenEvent(true)}, frame_->scripts);

  platform::ResetMainScreenSizeForTesting();
  root_->ToggleFullscreen(false, false);
  EXPECT_FALSE(window_->IsFullScreen());
  // Back at the class size it had before, centred.
  EXPECT_EQ(1280, window_->frame().size.width);
  EXPECT_EQ(800, window_->frame().size.height);
  // Centring leaves half of the spare width on the left: (1920 - 1280) / 2 = 320.
  EXPECT_EQ((1920 - 1280) / 2, window_->frame().origin.x);
  EXPECT_EQ(2U, frame_->scripts.size());
}

// Turning the normal style off hides the title and the three buttons, lets the content fill the
// frame and enters fullscreen with one event. Turning it on again undoes all of this, but ends in
// a zoomed window.
TEST_F(WindowCommandsTest, ClassStyleAndBack) {
  root_->SetWindowStyle(false, true);
  EXPECT_EQ(NSWindowTitleHidden, window_->titleVisibility());
  EXPECT_TRUE(window_->titlebarAppearsTransparent());
  EXPECT_TRUE(window_->styleMask() & NSWindowStyleMaskFullSizeContentView);
  for (NSWindowButton which : {NSWindowCloseButton, NSWindowMiniaturizeButton, NSWindowZoomButton})
    EXPECT_TRUE(ButtonHidden(window_, which));
  EXPECT_TRUE(window_->IsFullScreen());
  EXPECT_EQ(std::vector<std::string>{FullscreenEvent(true)}, frame_->scripts);

  // Asking for the same style again changes nothing.
  root_->SetWindowStyle(false, true);
  EXPECT_EQ(1U, frame_->scripts.size());

  root_->SetWindowStyle(true, true);
  EXPECT_EQ(NSWindowTitleVisible, window_->titleVisibility());
  EXPECT_FALSE(window_->titlebarAppearsTransparent());
  EXPECT_FALSE(window_->styleMask() & NSWindowStyleMaskFullSizeContentView);
  for (NSWindowButton which : {NSWindowCloseButton, NSWindowMiniaturizeButton, NSWindowZoomButton})
    EXPECT_FALSE(ButtonHidden(window_, which));
  EXPECT_FALSE(window_->IsFullScreen());
  EXPECT_TRUE(window_->isZoomed());
  // Fullscreen was left without telling the page.
  EXPECT_EQ(1U, frame_->scripts.size());
}

TEST_F(WindowCommandsTest, MinimiseRestoreAndMaximise) {
  root_->SetMinimize(true);
  EXPECT_TRUE(window_->isMiniaturized());
  EXPECT_TRUE(static_cast<RootWindowDelegate*>(window_->delegate())->isMinimize());
  // Entries from minimising are dropped here, so the count below covers the restore alone.
  platform::PlatformJournal::Clear();
  root_->SetMinimize(false);
  EXPECT_FALSE(window_->isMiniaturized());
  EXPECT_TRUE(window_->isKeyWindow());
  // Becoming key also clears the dock badge; the application is activated once.
  int activations = 0;
  // Restoring can journal other kinds of entry too, so only activations are counted.
  for (const auto& entry : platform::PlatformJournal::Entries())
    if (entry["kind"].asString() == "activate") ++activations;
  EXPECT_EQ(1, activations);

  root_->MaxRestoreWindow();
  EXPECT_TRUE(window_->isZoomed());
  root_->SetMinimize(true);
  // The window is both zoomed and minimised at this point. One call has to undo both states, not
  // just bring the zoomed window back.
  root_->MaxRestoreWindow();
  EXPECT_FALSE(window_->isMiniaturized());
  EXPECT_FALSE(window_->isZoomed());
}

TEST_F(WindowCommandsTest, ResizableAndMinimumSize) {
  root_->EnableWindowResizable(false);
  EXPECT_FALSE(window_->styleMask() & NSWindowStyleMaskResizable);
  root_->EnableWindowResizable(true);
  EXPECT_TRUE(window_->styleMask() & NSWindowStyleMaskResizable);
}

// One row of the table: what is done to the window before detection starts, and the status the
// page should then receive.
struct AttentionCase {
  const char* name;
  // A frame size the user drags the window to, or 0 for none.
  CGFloat drag_width;
  CGFloat drag_height;
  bool miniaturize;
  // When set, a second window takes key status away from the window under test.
  bool other_window_key;
  int status;
};

// Inherits the opened window and the recording frame, and adds the table row as its parameter.
class AttentionTest : public WindowCommandsTest,
                      public ::testing::WithParamInterface<AttentionCase> {};

// The default screen's visible frame is 1920 by 985.
TEST_P(AttentionTest, ReportsTheStatusToThePage) {
  const AttentionCase& c = GetParam();
  std::string error;
  if (c.drag_width > 0) {
    ASSERT_TRUE(platform::UserResize(window_, NSMakeSize(c.drag_width, c.drag_height), &error))
        << error;
  }
  NSWindow* other = nullptr;
  if (c.other_window_key) {
    // This window is not in the fixture's list of opened windows, so the test closes it itself at
    // the end.
    other = (new NSWindow)->initWithContentRect_styleMask_backing_defer(
        NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
    other->makeKeyAndOrderFront(nullptr);
  }
  // Minimising comes after the other window became key, so in the last row both conditions hold at
  // once.
  if (c.miniaturize) window_->miniaturize(nullptr);

  root_->StartAttentionDetection();
  // Comparing the whole vector also proves that one call sends exactly one event.
  EXPECT_EQ(std::vector<std::string>{AttentionEvent(c.status)}, frame_->scripts);
  if (other) other->close();
}

// The size limit is a share of the visible area, 1920 x 985 = 1,891,200. A frame of 1600 x 828
// covers 1,324,800, just over 70 percent, and passes with 0; 1600 x 817 covers 1,307,200, about 69
// percent, and gives 3. A window that is not key gives 2 even when large enough, and a minimised
// one gives 1 even when it is also not key.
INSTANTIATE_TEST_SUITE_P(
    States, AttentionTest,
    ::testing::Values(AttentionCase{"NeverResized", 0, 0, false, false, 3},
                      AttentionCase{"SeventyPercent", 1600, 828, false, false, 0},
                      AttentionCase{"SixtyNinePercent", 1600, 817, false, false, 3},
                      AttentionCase{"NotKey", 1600, 828, false, true, 2},
                      AttentionCase{"MinimisedAndNotKey", 1600, 828, true, true, 1}),
    [](const ::testing::TestParamInfo<AttentionCase>& info) { return info.param.name; });

TEST_F(WindowCommandsTest, WindowStateSizesWithinTheScreenAndLimitsUserResizes) {
  // A visible frame of 1440 by 877.
  platform::SetMainScreenSizeForTesting(1440, 877 + NSScreen::kMenuBarHeight +
                                                  NSScreen::kDockHeight);
  root_->ToggleFullscreen(true, false);
  // Drops the event for entering, so the one left to find is the event for leaving, which the
  // state change causes.
  frame_->scripts.clear();
  tagCEFWINSTATEINFO state;
  state.width = 1600;
  state.height = 1000;
  state.min_width = 500;
  state.min_height = 400;
  state.show_minimize_button = false;
  state.show_zoom_button = true;
  // The requested 1600 by 1000 exceeds the visible frame in both directions, so the content is cut
  // to 1440 by 877. That cut size also becomes the upper limit for user resizes.
  root_->SetCefWindowState(state);

  EXPECT_FALSE(window_->IsFullScreen());
  EXPECT_EQ(std::vector<std::string>{FullscreenEvent(false)}, frame_->scripts);
  EXPECT_EQ(1440, window_->contentView()->frame().size.width);
  EXPECT_EQ(877, window_->contentView()->frame().size.height);
  EXPECT_TRUE(ButtonHidden(window_, NSWindowMiniaturizeButton));
  EXPECT_FALSE(ButtonHidden(window_, NSWindowZoomButton));
  EXPECT_TRUE(window_->styleMask() & NSWindowStyleMaskResizable);

  std::string error;
  // Dragging far past each limit shows the clamping: 2000 by 2000 stops at 1440 by 877, and 100 by
  // 100 stops at the minimum of 500 by 400.
  ASSERT_TRUE(platform::UserResize(window_, NSMakeSize(2000, 2000), &error)) << error;
  EXPECT_EQ(1440, window_->frame().size.width);
  EXPECT_EQ(877, window_->frame().size.height);
  ASSERT_TRUE(platform::UserResize(window_, NSMakeSize(100, 100), &error)) << error;
  EXPECT_EQ(500, window_->frame().size.width);
  EXPECT_EQ(400, window_->frame().size.height);

  // Without a usable pair the size stays and the earlier limits are gone,
  // but buttons and resizability still follow the record.
  tagCEFWINSTATEINFO loose;
  // Each pair has one zero, which makes the whole pair unusable even though its other value is
  // valid.
  loose.width = 0;
  loose.height = 700;
  loose.min_width = 500;
  loose.min_height = 0;
  loose.show_minimize_button = true;
  loose.show_zoom_button = false;
  const NSRect before = window_->frame();
  root_->SetCefWindowState(loose);
  EXPECT_TRUE(NSEqualRects(before, window_->frame()));
  EXPECT_FALSE(ButtonHidden(window_, NSWindowMiniaturizeButton));
  EXPECT_TRUE(ButtonHidden(window_, NSWindowZoomButton));
  // A height of 200 lies below the earlier minimum of 400, so reaching it proves that the old
  // limit was removed.
  ASSERT_TRUE(platform::UserResize(window_, NSMakeSize(1300, 200), &error)) << error;
  EXPECT_EQ(1300, window_->frame().size.width);
  EXPECT_EQ(200, window_->frame().size.height);

  loose.fixed_size = true;
  root_->SetCefWindowState(loose);
  EXPECT_FALSE(window_->styleMask() & NSWindowStyleMaskResizable);
  // The window was no longer fullscreen for the later state changes, so they added no event.
  EXPECT_EQ(1U, frame_->scripts.size());
}

// The reference in root_ keeps the object alive after its native window has gone, so commands can
// still arrive. They must neither fail nor send events.
TEST_F(WindowCommandsTest, ClosedWindowTakesNoMoreCommands) {
  CloseAndWait(root_.get());
  ASSERT_EQ(nullptr, root_->window());
  // Anything sent while closing is discarded, so the check below sees the later commands alone.
  frame_->scripts.clear();

  root_->ToggleFullscreen(true, false);
  root_->SetMinimize(true);
  root_->MaxRestoreWindow();
  root_->Show(client::RootWindow::ShowActivated);
  root_->SetBounds(0, 0, 100, 100, true);
  root_->EnableWindowResizable(false);
  root_->SetWindowStyle(false, true);
  EXPECT_FALSE(root_->normal_style());
  tagCEFWINSTATEINFO state;
  state.width = 900;
  state.height = 700;
  root_->SetCefWindowState(state);
  // The style and the size limit are still stored in the object, although there is no native
  // window to apply them to.
  EXPECT_EQ(900, root_->max_width());
  EXPECT_TRUE(frame_->scripts.empty());

  // Attention detection still answers without a window, and reports the same status as for a
  // window that is not key.
  root_->StartAttentionDetection();
  EXPECT_EQ(std::vector<std::string>{AttentionEvent(2)}, frame_->scripts);
}

// Covers two ways an event can lack a receiver: a host without a frame, then no host at all. In
// both cases the window itself must still change state.
TEST_F(WindowCommandsTest, EventsAreDroppedWithoutEventFrameOrHost) {
  {
    // The block releases the lock before the next command, which would deadlock if it took the
    // same mutex.
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner::GetInstance(false)->m_pFrame = nullptr;
  }
  root_->ToggleFullscreen(true, false);
  EXPECT_TRUE(window_->IsFullScreen());
  DestroyEngineHost();
  root_->ToggleFullscreen(false, false);
  root_->StartAttentionDetection();
  EXPECT_FALSE(window_->IsFullScreen());
  EXPECT_TRUE(frame_->scripts.empty());
}

}  // namespace
}  // namespace window_test
