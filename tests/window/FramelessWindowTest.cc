// A product configured frameless: no title bar look, and the class style
// only changes fullscreen and zoom.
#include <string>
#include <vector>

#include "AppKit/NSButton.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "WindowTestEnvironment.h"

namespace window_test {
namespace {

// Opens windows under a frameless configuration and checks the native window's look, its state and
// its frame. The same set of look checks runs after opening and after each style change, so a
// change that brings the title bar back fails at once. The engine host is made before the first
// style change, because the fullscreen event is recorded in the host's frame.
bool AllButtonsHidden(NSWindow* window) {
  for (NSWindowButton which : {NSWindowCloseButton, NSWindowMiniaturizeButton, NSWindowZoomButton})
    if (!window->standardWindowButton(which)->isHidden()) return false;
  return true;
}

// The standard buttons must exist and be hidden, not be missing: each one is used without a null
// check.
void ExpectFrameless(NSWindow* window) {
  EXPECT_EQ(NSWindowTitleHidden, window->titleVisibility());
  EXPECT_TRUE(window->titlebarAppearsTransparent());
  EXPECT_TRUE(window->styleMask() & NSWindowStyleMaskFullSizeContentView);
  EXPECT_TRUE(AllButtonsHidden(window));
}

TEST_F(WindowTest, FramelessWindowKeepsItsLookThroughStyleChanges) {
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  NSWindow* window = root->window();
  ExpectFrameless(window);
  // No title bar: the content fills the frame.
  EXPECT_EQ(window->frame().size.height, window->contentView()->frame().size.height);

  MakeEngineHost();
  root->SetWindowStyle(false, true);
  ExpectFrameless(window);
  EXPECT_TRUE(window->IsFullScreen());
  EXPECT_EQ(std::vector<std::string>{FullscreenEvent(true)}, frame_->scripts);

  // The second flag means fullscreen in class style but zoom in normal style, so this call has to
  // leave the one and enter the other.
  root->SetWindowStyle(true, true);
  ExpectFrameless(window);
  EXPECT_FALSE(window->IsFullScreen());
  EXPECT_TRUE(window->isZoomed());
  EXPECT_TRUE(root->normal_style());
}

TEST_F(WindowTest, BothMinimumNumbersStopAUserDrag) {
  scoped_refptr<client::RootWindowMac> root = Open();
  ASSERT_TRUE(root);
  std::string error;
  // The drag asks for 300 by 300 and the configured minimum raises it to 900 by 500, each side on
  // its own.
  ASSERT_TRUE(platform::UserResize(root->window(), NSMakeSize(300, 300), &error)) << error;
  EXPECT_EQ(900, root->window()->frame().size.width);
  EXPECT_EQ(500, root->window()->frame().size.height);
}

}  // namespace
}  // namespace window_test
