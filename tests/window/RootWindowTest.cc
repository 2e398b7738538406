// The native root window: creation from its configuration, its toolbar, the
// show modes and the lookups.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSCell.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "MyNSButton.h"
#include "PlatformJournal.h"
#include "RootWindowDelegate.h"
#include "Utility.h"
#include "WindowTestEnvironment.h"
#include "my_runner.h"

namespace window_test {
namespace {

// Opens real root windows from varied configurations and compares the native window, its toolbar
// views and its delegate with exact numbers. Toolbar parts are found by walking the content view's
// children, since the tests use no accessor for them. Coordinates start at the bottom left, so
// whatever is fixed to the top edge is measured against the current content height. Page titles,
// addresses and button states arrive through the loop, and a test waits for the page's own values
// before it sets others, or the late ones would overwrite them.
NSRect VisibleFrame() { return NSScreen::mainScreen()->visibleFrame(); }

// Keeps the order of the child views, which the tests rely on: 0 is back, 1 forward, 2 reload and
// 3 home. Other kinds of view, such as the browser's, are skipped by the cast. Only direct
// children are searched.
std::vector<MyNSButton*> ToolbarButtons(NSWindow* window) {
  std::vector<MyNSButton*> buttons;
  NSArray* views = window->contentView()->subviews();
  for (NSUInteger i = 0; i < views->count(); ++i) {
    if (auto* button = dynamic_cast<MyNSButton*>(views->objectAtIndex(i))) buttons.push_back(button);
  }
  return buttons;
}

// The address field is the one text field expected among the direct children, so any hit means
// that the window has one.
bool HasTextField(NSWindow* window) {
  NSArray* views = window->contentView()->subviews();
  for (NSUInteger i = 0; i < views->count(); ++i) {
    if (dynamic_cast<NSTextField*>(views->objectAtIndex(i))) return true;
  }
  return false;
}

// The content size and the centring size differ in two situations: a toolbar adds its strip to the
// content only, and a request too large for the screen is clamped in the content only.
struct CreationCase {
  const char* name;
  bool with_controls;
  CefRect bounds;
  // Expected content size once shown; the frame is centred on the visible
  // frame by the requested size (the default when the request is unusable).
  CGFloat content_width;
  CGFloat content_height;
  CGFloat centre_width;
  CGFloat centre_height;
};

class RootWindowCreationTest : public WindowTest,
                               public ::testing::WithParamInterface<CreationCase> {};

TEST_P(RootWindowCreationTest, SizesAndCentresTheContentFromTheConfiguration) {
  const CreationCase& c = GetParam();
  client::RootWindowConfig config;
  config.with_controls = c.with_controls;
  config.bounds = c.bounds;
  scoped_refptr<client::RootWindowMac> root = Open(config);
  ASSERT_TRUE(root);
  NSWindow* window = root->window();
  ASSERT_NE(nullptr, window);

  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(c.content_width, window->contentView()->frame().size.width);
  EXPECT_EQ(c.content_height, window->contentView()->frame().size.height);
  const NSRect visible = VisibleFrame();
  // Centring uses the requested size, not the clamped one. With a visible width of 1920, a request
  // of 800 starts 560 to the right of the visible origin (960 - 400), and one of 3000 starts 540
  // to its left (960 - 1500).
  EXPECT_EQ(visible.origin.x + visible.size.width / 2 - static_cast<int>(c.centre_width) / 2,
            window->frame().origin.x);
  EXPECT_EQ(visible.origin.y + visible.size.height / 2 - static_cast<int>(c.centre_height) / 2,
            window->frame().origin.y);
  // Compared as one value, so a style bit too many fails as well as one too few.
  EXPECT_EQ(0x100FU, window->styleMask());
  // This is the title before the page reports its own, which replaces it later.
  EXPECT_EQ(" 2.3.420260102", std::string(window->title()->UTF8String()));
  EXPECT_EQ(root.get(), client::RootWindow::GetForNSWindow(window).get());
  EXPECT_EQ(window->contentView(), root->GetWindowHandle());

  // The browser's view has the requested size, below the toolbar strip.
  NSView* browser_view = root->browser_window()->GetWindowHandle();
  ASSERT_NE(nullptr, browser_view);
  EXPECT_EQ(window->contentView(), browser_view->superview());
  // With the toolbar the view's top edge is at 720 in a content 752 high, which leaves 32 for the
  // strip. The clamped case keeps its full 3000 by 2000 view, although the content is only 1920 by
  // 985.
  EXPECT_EQ(c.centre_height, NSMaxY(browser_view->frame()));
  EXPECT_EQ(c.centre_width, browser_view->frame().size.width);
  EXPECT_EQ(c.with_controls ? 4U : 0U, ToolbarButtons(window).size());
}

// One zero side makes the whole request unusable: 1024 by 0 gives 800 by 600, not 1024 by 600.
INSTANTIATE_TEST_SUITE_P(
    Configurations, RootWindowCreationTest,
    ::testing::Values(
        CreationCase{"DefaultForZeroHeight", false, CefRect(0, 0, 1024, 0), 800, 600, 800, 600},
        CreationCase{"DefaultForZeroWidth", false, CefRect(10, 10, 0, 700), 800, 600, 800, 600},
        CreationCase{"ToolbarAddsItsStrip", true, CefRect(0, 0, 1280, 720), 1280, 752, 1280,
                     720},
        // 1920 by 985 is the visible frame of the default screen.
        CreationCase{"ClampedToTheVisibleFrame", false, CefRect(0, 0, 3000, 2000), 1920, 985,
                     3000, 2000}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return info.param.name; });

TEST_F(WindowTest, InitiallyHiddenWindowIsMadeButNotShown) {
  client::RootWindowConfig config;
  config.initially_hidden = true;
  config.with_controls = false;
  scoped_refptr<client::RootWindowMac> root = Open(config);
  ASSERT_TRUE(root);
  ASSERT_NE(nullptr, root->window());
  EXPECT_FALSE(root->window()->isVisible());
}

TEST_F(WindowTest, InitOnAnotherThreadMakesTheNativeWindowOnTheMainThread) {
  // Made by hand and not through Open, because Init has to be called from another thread.
  scoped_refptr<client::RootWindow> created = client::RootWindow::Create(false);
  scoped_refptr<client::RootWindowMac> root(static_cast<client::RootWindowMac*>(created.get()));
  opened_.push_back(root);
  client::RootWindowConfig config;
  config.with_controls = false;
  // The thread borrows the configuration by reference, and joining it proves that Init returns
  // without waiting for the main thread, which is blocked here.
  std::thread([&] { root->Init(&owner_, config, CefBrowserSettings()); }).join();
  // Init has only handed the work over; nothing is made until this thread pumps its loop.
  EXPECT_EQ(nullptr, root->window());
  ASSERT_TRUE(PumpUntil([&] { return root->window() && root->GetBrowser(); }));
  EXPECT_TRUE(root->window()->isVisible());
}

TEST_F(WindowTest, ToolbarButtonsStayAtTheTopAndFollowTheLoadingState) {
  client::RootWindowConfig config;
  config.bounds = CefRect(0, 0, 1000, 600);
  scoped_refptr<client::RootWindowMac> root = Open(config);
  ASSERT_TRUE(root);
  NSWindow* window = root->window();
  const std::vector<MyNSButton*> buttons = ToolbarButtons(window);
  ASSERT_EQ(4U, buttons.size());
  const char* tips[] = {"Back", "Forward", "Reload", "Home"};
  const CGFloat content_height = window->contentView()->frame().size.height;
  for (size_t i = 0; i < buttons.size(); ++i) {
    // Buttons are 16 wide and 36 apart, so they start at 20, 56, 92 and 128.
    EXPECT_EQ(20 + 36 * static_cast<CGFloat>(i), buttons[i]->frame().origin.x);
    EXPECT_EQ(NSMakeSize(16, 16).width, buttons[i]->frame().size.width);
    // 8 points below the top edge, also after the content grew by the strip.
    EXPECT_EQ(content_height - 8, NSMaxY(buttons[i]->frame()));
    EXPECT_EQ(std::string(tips[i]), buttons[i]->toolTip()->UTF8String());
  }
  // Not an administrator: no address field.
  EXPECT_FALSE(HasTextField(window));

  // The page's own load ends with everything but back and forward active.
  ASSERT_TRUE(PumpUntil([&] { return buttons[2]->isActive(); }));
  // The arguments are loading, can go back and can go forward. Back and forward follow their own
  // flags even during a load, while reload and home are off as long as it lasts.
  root->OnSetLoadingState(true, true, false);
  EXPECT_TRUE(buttons[0]->isActive());
  EXPECT_TRUE(buttons[0]->isEnabled());
  EXPECT_FALSE(buttons[1]->isActive());
  EXPECT_FALSE(buttons[1]->isEnabled());
  EXPECT_FALSE(buttons[2]->isActive());
  EXPECT_FALSE(buttons[3]->isActive());

  // Hover shows only while the button is active.
  buttons[1]->mouseEntered(nullptr);
  EXPECT_FALSE(buttons[1]->isHover());
  buttons[0]->mouseEntered(nullptr);
  EXPECT_TRUE(buttons[0]->isHover());
  buttons[0]->mouseExited(nullptr);
  EXPECT_FALSE(buttons[0]->isHover());
}

TEST_F(WindowTest, AdministratorsGetAnAddressFieldThatLoadsWhatTheyType) {
  // The switch has to be set while the window is created. It is taken back before the first
  // assertion, so a failure to open cannot leave later tests running as administrator.
  Utility::ParserCommandLine("--IsAdmin");
  client::RootWindowConfig config;
  config.bounds = CefRect(0, 0, 1000, 600);
  scoped_refptr<client::RootWindowMac> root = Open(config);
  Utility::ParserCommandLine("");
  ASSERT_TRUE(root);
  NSTextField* field = nullptr;
  NSArray* views = root->window()->contentView()->subviews();
  for (NSUInteger i = 0; i < views->count(); ++i) {
    if (auto* found = dynamic_cast<NSTextField*>(views->objectAtIndex(i))) field = found;
  }
  ASSERT_NE(nullptr, field);
  EXPECT_EQ(184, field->frame().origin.x);
  // The field takes the rest of the strip less 20 at the right: 796 in a window 1000 wide.
  EXPECT_EQ(1000 - 184 - 20, field->frame().size.width);
  EXPECT_FALSE(field->cell()->wraps());

  // Enabled once the page has loaded, showing its address.
  ASSERT_TRUE(PumpUntil([&] { return field->isEnabled(); }));
  // Typing has to wait for this, since the page's address would otherwise replace the typed text.
  ASSERT_TRUE(PumpUntil([&] { return field->stringValue()->stdString() == PageUrl(); }));

  // Text without a scheme is taken as a web address.
  field->setStringValue(NSString::stringWithUTF8String("example.invalid/typed"));
  // Runs the field's own action on its own target, the route that a finished edit takes.
  field->sendAction_to(field->action(), field->target());
  // Names under "invalid" never resolve, so the test looks at the address that was taken and not
  // at a finished load.
  EXPECT_TRUE(PumpUntil([&] { return root->current_url() == "http://example.invalid/typed"; }))
      << root->current_url();
}

TEST_F(WindowTest, AutoResizeKeepsTheOriginAndTheToolbarStrip) {
  client::RootWindowConfig config;
  config.bounds = CefRect(0, 0, 1000, 600);
  scoped_refptr<client::RootWindowMac> root = Open(config);
  ASSERT_TRUE(root);
  NSWindow* window = root->window();
  const NSPoint origin = window->frame().origin;
  root->OnAutoResize(CefSize(700, 500));
  EXPECT_EQ(700, window->contentView()->frame().size.width);
  // The size given is the page's, so the strip comes on top: 500 becomes 532.
  EXPECT_EQ(500 + client::RootWindowMac::kToolbarHeight,
            window->contentView()->frame().size.height);
  // The origin is the lower left corner, so keeping it means that the window grows or shrinks at
  // its top and right edges.
  EXPECT_TRUE(NSEqualPoints(origin, window->frame().origin));
}

TEST_F(WindowTest, ToolbarButtonsKeepTheirPlaceAtTheTopLeftWhenTheWindowResizes) {
  client::RootWindowConfig config;
  config.bounds = CefRect(0, 0, 1000, 600);
  scoped_refptr<client::RootWindowMac> root = Open(config);
  ASSERT_TRUE(root);
  NSWindow* window = root->window();
  // Collected once, so the loop follows the same button objects through all sizes.
  const std::vector<MyNSButton*> buttons = ToolbarButtons(window);
  ASSERT_EQ(4U, buttons.size());
  // Wider, then narrower but taller, then lower than at the start: a button tied to the right or
  // bottom edge would move in at least one of them.
  const CefSize kSizes[] = {CefSize(1600, 600), CefSize(640, 900), CefSize(1000, 400)};
  for (const CefSize& size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    root->OnAutoResize(size);
    const CGFloat content_height = window->contentView()->frame().size.height;
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(20 + 36 * static_cast<CGFloat>(i), buttons[i]->frame().origin.x) << i;
      // The height from the bottom has to change with the window: a page height of 900 gives a
      // content of 932 and a button top at 924.
      EXPECT_EQ(content_height - 8, NSMaxY(buttons[i]->frame())) << i;
      EXPECT_EQ(NSMakeSize(16, 16).height, buttons[i]->frame().size.height) << i;
    }
  }
}

TEST_F(WindowTest, ToolbarActionLeavesClassStyleAndNavigates) {
  client::RootWindowConfig config;
  config.bounds = CefRect(0, 0, 1000, 600);
  scoped_refptr<client::RootWindowMac> root = Open(config);
  ASSERT_TRUE(root);
  MakeEngineHost();
  {
    // The braces release the lock before the style change and the click. The mutex is not
    // recursive, so code that takes it on this thread would hang if it were still held.
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner::GetInstance(false)->EnableEnterClass(true);
    client::my_runner::GetInstance(false)->EnableNativeClose(false);
  }
  // Class style without fullscreen, the state that the click has to undo.
  root->SetWindowStyle(false, false);
  ASSERT_FALSE(root->normal_style());
  // A disabled button ignores a click, and reload becomes active only once the page has loaded.
  ASSERT_TRUE(PumpUntil([&] { return ToolbarButtons(root->window())[2]->isActive(); }));

  ToolbarButtons(root->window())[2]->performClick(nullptr);
  EXPECT_TRUE(root->normal_style());
  EXPECT_EQ(NSWindowTitleVisible, root->window()->titleVisibility());
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  // The click has to reset the host as well as the window: it leaves class and enables native
  // close, the reverse of what was set above.
  EXPECT_FALSE(client::my_runner::GetInstance(false)->m_bEnterClass);
  EXPECT_TRUE(client::my_runner::GetInstance(false)->m_bNativeCloseEnabled);
}

// The setup brings the window into its starting state; the three flags at the end are the state
// expected after Show.
struct ShowCase {
  const char* name;
  void (*setup)(NSWindow* window);
  client::RootWindow::ShowMode mode;
  bool visible;
  bool miniaturized;
  bool zoomed;
};

// A real function and not a null pointer, so the test can call the setup without a check and also
// recognise this case by its address.
void NoSetup(NSWindow*) {}
void Zoomed(NSWindow* window) { window->zoom(nullptr); }
// Zoomed first and hidden second, which leaves a window that is off screen but still counts as
// zoomed.
void HiddenZoomed(NSWindow* window) {
  window->zoom(nullptr);
  window->orderOut(nullptr);
}
void Miniaturized(NSWindow* window) { window->miniaturize(nullptr); }

class ShowModeTest : public WindowTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowModeTest, ReachesTheRequestedState) {
  const ShowCase& c = GetParam();
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  NSWindow* window = root->window();
  c.setup(window);
  const NSRect before = window->frame();
  // Cleared after the setup, so that only what Show itself causes is counted.
  platform::PlatformJournal::Clear();

  root->Show(c.mode);

  EXPECT_EQ(c.visible, window->isVisible());
  EXPECT_EQ(c.miniaturized, window->isMiniaturized());
  EXPECT_EQ(c.zoomed, window->isZoomed());
  // The frame must stay put only when nothing was set up; the hidden zoomed window has to change
  // its frame when it is unzoomed.
  if (c.mode == client::RootWindow::ShowNormal && c.setup == NoSetup) {
    EXPECT_TRUE(NSEqualRects(before, window->frame()));
  }
  bool activated = false;
  const Json::Value entries = platform::PlatformJournal::Entries();
  for (const Json::Value& entry : entries) activated |= entry["kind"].asString() == "activate";
  // Tested both ways: the activated mode must bring the application forward, and the other modes
  // must not.
  EXPECT_EQ(c.mode == client::RootWindow::ShowActivated, activated);
  // A miniaturized window is off screen and cannot be key, so that case is left out.
  if (c.visible && !c.miniaturized) {
    EXPECT_TRUE(window->isKeyWindow());
  }
}

// The two activated rows belong together. Zooming is a toggle, so calling it blindly would pass on
// a plain window but unzoom one that is already zoomed.
INSTANTIATE_TEST_SUITE_P(
    Modes, ShowModeTest,
    ::testing::Values(
        ShowCase{"NormalOnVisibleChangesNothing", NoSetup, client::RootWindow::ShowNormal, true,
                 false, false},
        ShowCase{"NormalOnHiddenZoomedUnzooms", HiddenZoomed, client::RootWindow::ShowNormal,
                 true, false, false},
        ShowCase{"MinimizedMiniaturizes", NoSetup, client::RootWindow::ShowMinimized, false, true,
                 false},
        ShowCase{"MaximizedFromMiniaturized", Miniaturized, client::RootWindow::ShowMaximized,
                 true, false, true},
        ShowCase{"ActivatedZooms", NoSetup, client::RootWindow::ShowActivated, true, false, true},
        ShowCase{"ActivatedKeepsZoomed", Zoomed, client::RootWindow::ShowActivated, true, false,
                 true}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return info.param.name; });

TEST_F(WindowTest, LookupsAndScaleFactorOfAWindowedWindow) {
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  // Another kind of delegate (a panel's, say) answers no root window.
  NSWindow* panel = (new NSWindow)->initWithContentRect_styleMask_backing_defer(
      NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
  // The delegate lives on the stack, so the panel has to let go of it before the test ends; the
  // null set below does that and covers the lookup without a delegate too.
  NSWindowDelegate plain;
  panel->setDelegate(&plain);
  EXPECT_EQ(nullptr, client::RootWindow::GetForNSWindow(panel).get());
  panel->setDelegate(nullptr);
  EXPECT_EQ(nullptr, client::RootWindow::GetForNSWindow(panel).get());
  panel->close();

  // A windowed window reports 0 here, not 1, so callers must not divide by it.
  EXPECT_EQ(0.0f, root->GetDeviceScaleFactor());
  EXPECT_FALSE(root->WithWindowlessRendering());
  EXPECT_FALSE(root->WithExtension());
}

TEST_F(WindowTest, PageTitleAndPageFullscreenReachTheWindow) {
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  NSWindow* window = root->window();
  ASSERT_TRUE(PumpUntil([&] { return std::string(window->title()->UTF8String()) == "Room"; }));

  root->OnSetFullscreen(true);
  // Fullscreen asked for by the page only zooms the window; native fullscreen stays off.
  EXPECT_TRUE(window->isZoomed());
  EXPECT_FALSE(window->IsFullScreen());
  root->OnSetFullscreen(false);
  EXPECT_FALSE(window->isZoomed());
}

TEST_F(WindowTest, UserResizeKeepsTheConfiguredMinimumOnlyWithBothNumbers) {
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  // "WindowMinSize" here has a width only, so no minimum applies.
  EXPECT_EQ(640, root->min_width());
  // A missing number is kept as -1, and that alone switches the minimum off, although the width of
  // 640 was read.
  EXPECT_EQ(-1, root->min_height());
  auto* delegate = static_cast<RootWindowDelegate*>(root->window()->delegate());
  // The delegate's size stays zero until a user resize passes through it.
  EXPECT_EQ(0, delegate->window_size().width);
  std::string error;
  ASSERT_TRUE(platform::UserResize(root->window(), NSMakeSize(300, 300), &error)) << error;
  // 300 is below the configured width of 640 and is still accepted, because the height is missing.
  EXPECT_EQ(300, root->window()->frame().size.width);
  EXPECT_EQ(300, delegate->window_size().height);

  // With both numbers set the limit applies at once to the open window: a drag to 500 by 400 ends
  // at 800 by 600.
  root->SetWindowMinSize(800, 600);
  ASSERT_TRUE(platform::UserResize(root->window(), NSMakeSize(500, 400), &error)) << error;
  EXPECT_EQ(800, root->window()->frame().size.width);
  EXPECT_EQ(600, root->window()->frame().size.height);
}

}  // namespace
}  // namespace window_test
