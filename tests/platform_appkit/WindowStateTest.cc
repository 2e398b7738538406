// Window states and the delegate's notifications: key, miniaturised,
// zoomed, full screen, closing; the user's resize; the class by name.
#include <algorithm>

#include "AppKit/UnderlayOpenGLHostingWindow.h"
#include "WindowTestSupport.h"

namespace {

using platform_test::ExpectRect;
using platform_test::RecordingDelegate;
using platform_test::WindowTest;
using Events = std::vector<std::string>;

// Through the list itself: NSApp->windows() hands out retained copies.
bool Listed(NSWindow* window) {
  // Compares addresses and reads nothing through `window`, so the answer rests on the list alone.
  const auto& windows = platform::AllWindows();
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Each window has its own recorder, and `Take()` empties it, so an expectation covers just the
// steps since the previous `Take()`.
TEST_F(WindowTest, KeyMovesBetweenWindowsWithResignBeforeBecome) {
  NSWindow* first = MakeWindow();
  NSWindow* second = MakeWindow();
  RecordingDelegate d1, d2;
  first->setDelegate(&d1);
  second->setDelegate(&d2);
  NSApplication* app = NSApplication::sharedApplication();

  first->makeKeyAndOrderFront(nil);
  EXPECT_TRUE(first->isKeyWindow());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first, app->keyWindow());
  EXPECT_EQ(Events{"didBecomeKey"}, d1.Take());

  second->makeKeyAndOrderFront(nil);
  EXPECT_EQ(Events{"didResignKey"}, d1.Take());
  EXPECT_EQ(Events{"didBecomeKey"}, d2.Take());
  second->makeKeyWindow();  // already key: nothing
  EXPECT_TRUE(d2.Take().empty());

  // The key window leaving the screen hands key status to the one behind it.
  second->orderOut(nil);
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(Events{"didResignKey"}, d2.Take());
  EXPECT_EQ(Events{"didBecomeKey"}, d1.Take());
  EXPECT_EQ(first, app->keyWindow());

  // A borderless window cannot be key.
  NSWindow* borderless = MakeWindow(NSMakeRect(0, 0, 10, 10), NSWindowStyleMaskBorderless);
  // The call still brings the borderless window on screen; just the key part is refused, so
  // `first` stays key.
  borderless->makeKeyAndOrderFront(nil);
  EXPECT_TRUE(borderless->isVisible());
  EXPECT_EQ(first, app->keyWindow());
  // The recorders are locals of this body and the windows outlive them in the fixture, so the
  // pointers are cleared while both still exist.
  first->setDelegate(nullptr);
  second->setDelegate(nullptr);
}

// The events are compared as a list, so their order counts: didResignKey comes before
// didMiniaturize, and didDeminiaturize before didBecomeKey.
TEST_F(WindowTest, MiniaturisingHidesAndResignsAndRestoringMakesKey) {
  NSWindow* window = MakeWindow();
  RecordingDelegate delegate;
  window->setDelegate(&delegate);
  window->makeKeyAndOrderFront(nil);
  // Drops the didBecomeKey of the line above, so the next list holds just what miniaturising
  // causes.
  delegate.Take();

  window->performMiniaturize(nil);
  EXPECT_TRUE(window->isMiniaturized());
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->isKeyWindow());
  EXPECT_EQ((Events{"didResignKey", "didMiniaturize"}), delegate.Take());
  window->miniaturize(nil);  // already: nothing
  window->makeKeyWindow();   // a miniaturised window cannot be key
  EXPECT_TRUE(delegate.Take().empty());

  window->deminiaturize(nil);
  EXPECT_FALSE(window->isMiniaturized());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ((Events{"didDeminiaturize", "didBecomeKey"}), delegate.Take());

  // Without the miniaturisable style the button does nothing.
  window->setStyleMask(NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  window->performMiniaturize(nil);
  EXPECT_FALSE(window->isMiniaturized());
  window->setDelegate(nullptr);
}

TEST_F(WindowTest, ZoomFillsTheVisibleFrameAndTogglesBack) {
  NSWindow* window = MakeWindow(NSMakeRect(100, 100, 800, 600));
  window->makeKeyAndOrderFront(nil);
  // The title bar adds 22 to the height, so 800 by 600 of content makes a frame 622 high. The
  // second zoom must restore this frame.
  const NSRect before = window->frame();
  EXPECT_FALSE(window->isZoomed());

  window->performZoom(nil);
  EXPECT_TRUE(window->isZoomed());
  // On the fixture's 1920 by 1080 screen the visible frame starts at 70 and is 985 high, so its
  // top edge is at 1055. Without the title bar, 985 - 22 = 963 is left for the content view.
  ExpectRect(NSMakeRect(0, 70, 1920, 985), window->frame());
  ExpectRect(NSMakeRect(0, 0, 1920, 963), window->contentView()->frame());

  window->zoom(nil);
  EXPECT_FALSE(window->isZoomed());
  ExpectRect(before, window->frame());

  // A window placed over the visible frame by hand counts as zoomed.
  window->setFrame_display(NSScreen::mainScreen()->visibleFrame(), YES);
  EXPECT_TRUE(window->isZoomed());

  // The maximum size bounds the standard frame, at the top of the screen.
  window->setFrame_display(before, YES);
  window->setMaxSize(NSMakeSize(1000, 700));
  window->zoom(nil);
  // Y grows upwards, so keeping the top edge at 1055 with a height of 700 puts the origin at 355.
  // The window counts as zoomed at this bounded size although it does not fill the visible frame.
  ExpectRect(NSMakeRect(0, 1055 - 700, 1000, 700), window->frame());
  EXPECT_TRUE(window->isZoomed());

  // Without the resizable style the zoom button does nothing.
  window->zoom(nil);
  // The zoom just above has toggled the window back to `before`, so a performZoom that acted would
  // show as a changed frame.
  window->setStyleMask(NSWindowStyleMaskTitled);
  window->performZoom(nil);
  ExpectRect(before, window->frame());
}

TEST_F(WindowTest, FullScreenTakesTheScreenAndComesBackWithNotifications) {
  NSWindow* window = MakeWindow(NSMakeRect(100, 100, 800, 600), 0x100F);
  RecordingDelegate delegate;
  window->setDelegate(&delegate);
  window->makeKeyAndOrderFront(nil);
  const NSRect before = window->frame();
  delegate.Take();

  window->toggleFullScreen(nil);
  // Entering adds the full screen bit to the mask the window was made with, and leaving must give
  // back exactly 0x100F.
  EXPECT_EQ(0x100FU | NSWindowStyleMaskFullScreen, window->styleMask());
  ExpectRect(NSMakeRect(0, 0, 1920, 1080), window->frame());
  ExpectRect(NSMakeRect(0, 0, 1920, 1080), window->contentView()->frame());
  // The frame changes are reported between the will and the did event, on the way in and on the
  // way out alike.
  EXPECT_EQ((Events{"willEnterFullScreen", "didResize", "didMove", "didEnterFullScreen"}),
            delegate.Take());
  // The window covers more than the visible frame, yet it is not zoomed: full screen is a state
  // apart.
  EXPECT_FALSE(window->isZoomed());
  window->miniaturize(nil);  // not in full screen
  EXPECT_FALSE(window->isMiniaturized());

  window->toggleFullScreen(nil);
  EXPECT_EQ(0x100FU, window->styleMask());
  ExpectRect(before, window->frame());
  EXPECT_EQ((Events{"willExitFullScreen", "didResize", "didMove", "didExitFullScreen"}),
            delegate.Take());

  // Setting the behaviour on an existing window is enough for the next toggle to be refused.
  window->setCollectionBehavior(NSWindowCollectionBehaviorFullScreenNone);
  window->toggleFullScreen(nil);
  EXPECT_EQ(0x100FU, window->styleMask());
  window->setDelegate(nullptr);
}

TEST_F(WindowTest, PerformCloseClosesOnlyWhenTheDelegateAgrees) {
  // The NO round runs first and leaves its window open and key. Its recorder dies with the round,
  // so it must be detached before the second window takes key status and the first one resigns.
  for (const BOOL answer : {NO, YES}) {
    SCOPED_TRACE(answer ? "YES" : "NO");
    NSWindow* window = MakeWindow();
    RecordingDelegate delegate;
    delegate.should_close = answer;
    window->setDelegate(&delegate);
    window->makeKeyAndOrderFront(nil);
    delegate.Take();

    window->performClose(nil);
    if (answer) {
      // The question comes first, and the window gives up key status only after willClose has been
      // sent.
      EXPECT_EQ((Events{"shouldClose", "willClose", "didResignKey"}), delegate.Take());
      // The window can still be read after closing because MakeWindow turned release-on-close off
      // and the fixture holds the reference.
      EXPECT_FALSE(Listed(window));
      EXPECT_FALSE(window->isVisible());
    } else {
      EXPECT_EQ(Events{"shouldClose"}, delegate.Take());
      EXPECT_TRUE(Listed(window));
      EXPECT_TRUE(window->isKeyWindow());
    }
    window->setDelegate(nullptr);
  }
  // Without a close button nothing is asked.
  NSWindow* plain = MakeWindow(NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled);
  RecordingDelegate delegate;
  plain->setDelegate(&delegate);
  // The recorder would answer YES, so the window staying listed shows that the call stopped before
  // asking.
  plain->performClose(nil);
  EXPECT_TRUE(delegate.Take().empty());
  EXPECT_TRUE(Listed(plain));
  plain->setDelegate(nullptr);
}

// Counts its own destruction, to see released-when-closed at work.
class CountedWindow : public NSWindow {
 public:
  // `gone` is a plain pointer and must outlive the window. Two windows share one counter below, so
  // its values add up.
  explicit CountedWindow(int* gone) : gone_(gone) {}
  ~CountedWindow() override { ++*gone_; }

 private:
  int* gone_;
};

TEST_F(WindowTest, CloseTellsTheDelegateLeavesTheListAndReleasesWhenAsked) {
  int gone = 0;
  RecordingDelegate delegate;
  // Built by hand because MakeWindow turns release-on-close off. The window is listed from its
  // init on, before it has been shown.
  NSWindow* released = (new CountedWindow(&gone))
                           ->initWithContentRect_styleMask_backing_defer(
                               NSMakeRect(0, 0, 100, 100), 0x0F, NSBackingStoreBuffered, NO);
  released->setDelegate(&delegate);
  EXPECT_TRUE(Listed(released));
  // This drops the last reference, so `released` dangles from here on and the checks use the
  // counter and the recorder. The window was never key, hence no didResignKey.
  released->close();
  EXPECT_EQ(1, gone);
  EXPECT_EQ(Events{"willClose"}, delegate.Take());

  NSWindow* kept = (new CountedWindow(&gone))
                       ->initWithContentRect_styleMask_backing_defer(
                           NSMakeRect(0, 0, 100, 100), 0x0F, NSBackingStoreBuffered, NO);
  kept->setReleasedWhenClosed(NO);
  kept->close();
  kept->close();  // a second close does nothing
  EXPECT_EQ(1, gone);
  EXPECT_FALSE(Listed(kept));
  // Shown again, it is listed again.
  kept->orderFront(nil);
  EXPECT_TRUE(Listed(kept));
  // The list holds no reference of its own: this release destroys the window although it is
  // listed, and destruction must also take it off the list.
  kept->release();
  EXPECT_EQ(2, gone);
  EXPECT_TRUE(platform::AllWindows().empty());
}

TEST_F(WindowTest, UserResizeIsClampedThenOfferedToTheDelegate) {
  // Content 578 high plus 22 for the title bar makes a frame of 800 by 600 with its top edge at
  // 700.
  NSWindow* window = MakeWindow(NSMakeRect(100, 100, 800, 578));
  RecordingDelegate delegate;
  window->setDelegate(&delegate);
  window->makeKeyAndOrderFront(nil);
  window->setMinSize(NSMakeSize(400, 300));
  window->setMaxSize(NSMakeSize(1200, 900));
  // A resize keeps the left and top edges in place, so the origin sinks as the height grows: a
  // height of 900 puts y at 700 - 900 = -200.
  const CGFloat top = NSMaxY(window->frame());
  const struct {
    NSSize drag;
    NSSize result;
  } cases[] = {
      {{1000, 700}, {1000, 700}},
      {{100, 100}, {400, 300}},
      {{5000, 5000}, {1200, 900}},
      {{300, 5000}, {400, 900}},
  };
  // Width and height are clamped separately: a drag to 300 by 5000 is raised to 400 in width and
  // cut to 900 in height.
  for (const auto& c : cases) {
    delegate.Take();
    std::string error;
    ASSERT_TRUE(platform::UserResize(window, c.drag, &error)) << error;
    ExpectRect(NSMakeRect(100, top - c.result.height, c.result.width, c.result.height),
               window->frame());
    ASSERT_FALSE(delegate.proposed.empty());
    // The delegate is offered the clamped size, not the drag. `Take()` leaves `proposed` alone, so
    // it grows from case to case and the current entry is the last.
    EXPECT_EQ(c.result.width, delegate.proposed.back().width);
    EXPECT_EQ("willResize", delegate.Take().front());
  }

  // The content limits apply too, and the delegate has the last word.
  window->setContentMinSize(NSMakeSize(600, 500));
  // A width above zero makes the recorder answer with this size instead of echoing the proposal.
  delegate.resize_answer = NSMakeSize(700, 650);
  std::string error;
  ASSERT_TRUE(platform::UserResize(window, NSMakeSize(10, 10), &error));
  // The content minimum becomes a frame minimum of 600 by 500 + 22 = 522, which outweighs the
  // smaller 400 by 300 set earlier.
  EXPECT_EQ(600, delegate.proposed.back().width);
  EXPECT_EQ(522, delegate.proposed.back().height);
  ExpectRect(NSMakeRect(100, top - 650, 700, 650), window->frame());
  // With the top edge fixed, a new height also shifts the origin, hence didMove after didResize.
  EXPECT_EQ((Events{"willResize", "didResize", "didMove"}), delegate.Take());

  window->setStyleMask(NSWindowStyleMaskTitled);
  EXPECT_FALSE(platform::UserResize(window, NSMakeSize(900, 900), &error));
  EXPECT_EQ("the window is not resizable", error);
  window->setDelegate(nullptr);
}

// Hiding one button blocks that button alone: its click returns false with the reason in `error`,
// while zoom and close still work.
TEST_F(WindowTest, UserButtonsRespectHiddenButtons) {
  NSWindow* window = MakeWindow();
  window->makeKeyAndOrderFront(nil);
  window->standardWindowButton(NSWindowMiniaturizeButton)->setHidden(YES);
  std::string error;
  EXPECT_FALSE(platform::UserClickMiniaturizeButton(window, &error));
  EXPECT_EQ("the miniaturize button is hidden", error);
  EXPECT_FALSE(window->isMiniaturized());
  EXPECT_TRUE(platform::UserClickZoomButton(window, &error));
  EXPECT_TRUE(window->isZoomed());
  EXPECT_TRUE(platform::UserClickCloseButton(window, &error));
  EXPECT_FALSE(Listed(window));
  // The fixture keeps the window object alive, but once closed it can no longer be made key.
  EXPECT_FALSE(platform::UserMakeKey(window, &error));
}

TEST_F(WindowTest, WindowClassesAreFoundByName) {
  Class window_class =
      NSClassFromString(NSString::stringWithUTF8String("UnderlayOpenGLHostingWindow"));
  ASSERT_NE(nullptr, window_class);
  EXPECT_EQ("UnderlayOpenGLHostingWindow", NSStringFromClass(window_class)->stdString());
  // AllocAs creates an object of the class found by name and returns it as the type asked for; the
  // dynamic_cast below checks the real class.
  NSWindow* window = window_class->AllocAs<NSWindow>()->initWithContentRect_styleMask_backing_defer(
      NSMakeRect(0, 0, 200, 100), 0x100F, NSBackingStoreBuffered, NO);
  EXPECT_NE(nullptr, dynamic_cast<UnderlayOpenGLHostingWindow*>(window));
  EXPECT_TRUE(Listed(window));
  window->close();  // released when closed

  EXPECT_EQ(nullptr, NSClassFromString(NSString::stringWithUTF8String("NoSuchWindowClass")));
  EXPECT_EQ(nullptr, NSClassFromString(nil));
  // The instance is not what the caller asked for: refused, not leaked.
  EXPECT_EQ(nullptr, NSClassFromString(NSString::stringWithUTF8String("NSWindow"))
                         ->AllocAs<UnderlayOpenGLHostingWindow>());
}

TEST_F(WindowTest, AboutPanelBecomesAKeyWindowOfItsOwn) {
  NSWindow* window = MakeWindow();
  window->makeKeyAndOrderFront(nil);
  NSApplication* app = NSApplication::sharedApplication();
  app->orderFrontStandardAboutPanel(nil);
  // The panel is not handed back by the call, so it is picked up as the new key window. It must
  // differ from `window`, which held key status until then.
  NSWindow* panel = app->keyWindow();
  ASSERT_NE(nullptr, panel);
  EXPECT_NE(window, panel);
  EXPECT_EQ(2U, app->windows()->count());
}

}  // namespace
