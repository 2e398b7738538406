// The close sequence of a browser that lives in a window: DoClose, then the
// window's close request, which its delegate may refuse; the browser goes
// when its window does.
#include <chrono>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "gtest/gtest.h"

namespace {

using browser_test::WritePage;

// Answers the window's close request with answer_ and counts the requests in asked_. The answer
// starts as NO, so a test that wants the window to close through its delegate has to set YES
// first. The fixture owns the object and the window only points at it, which is why TearDown
// detaches it before letting the window go.
class AnsweringDelegate : public NSWindowDelegate {
 public:
  BOOL windowShouldClose(NSWindow* /*sender*/) override {
    ++asked_;
    return answer_;
  }

  BOOL answer_ = NO;
  int asked_ = 0;
};

class WindowCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = (new NSWindow())
                  ->initWithContentRect_styleMask_backing_defer(
                      NSMakeRect(0, 0, 400, 300),
                      NSWindowStyleMaskTitled | NSWindowStyleMaskClosable,
                      NSBackingStoreBuffered, NO);
    // Kept after close so the test can still look at it.
    window_->setReleasedWhenClosed(NO);
    window_->setDelegate(&delegate_);
    window_->makeKeyAndOrderFront(nil);
  }

  // Handles every state a test can leave behind: no client because OpenBrowser was not reached, a
  // browser already gone, or a window the test has released itself and set to null. The browser is
  // closed while its parent window still exists.
  void TearDown() override {
    if (client_ && !client_->Has("beforeclose")) {
      EXPECT_TRUE(client_->CloseAndWait());
    }
    if (window_ != nullptr) {
      window_->setDelegate(nullptr);
      window_->release();
    }
  }

  // A browser in the window's content view, loaded.
  bool OpenBrowser(const std::string& page) {
    client_ = new TestClient();
    CefWindowInfo window_info;
    window_info.SetAsChild(window_->contentView(), 0, 0, 400, 300);
    CefBrowserSettings settings;
    // CreateBrowserSync returns once the browser exists, which is earlier than the end of the page
    // load; hence the separate wait for the loading event below.
    if (!CefBrowserHost::CreateBrowserSync(window_info, client_.get(), WritePage(page, "<p>w"),
                                           settings, nullptr, nullptr)) {
      return false;
    }
    return client_->WaitFor("loading:0");
  }

  AnsweringDelegate delegate_;
  NSWindow* window_ = nullptr;
  CefRefPtr<TestClient> client_;
};

TEST_F(WindowCloseTest, TheBrowsersViewLiesInTheParentView) {
  ASSERT_TRUE(OpenBrowser("view.html"));
  // For a windowed browser on this platform the window handle is an NSView, so the cast gives
  // access to the view hierarchy.
  auto* view = static_cast<NSView*>(client_->browser_->GetHost()->GetWindowHandle());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->superview(), window_->contentView());
  EXPECT_EQ(view->window(), window_);
}

TEST_F(WindowCloseTest, TheDelegateDecidesAndTheBrowserGoesWithTheWindow) {
  ASSERT_TRUE(OpenBrowser("ask.html"));
  // The argument false asks politely, so the delegate's NO can stop the close.
  client_->browser_->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(browser_test::WaitUntil([&] { return delegate_.asked_ == 1; }));
  EXPECT_TRUE(client_->Has("doclose"));
  // That something does not happen can only be checked by running the loop for a while; without
  // this the next check would pass before a late close arrived.
  browser_test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(client_->Has("beforeclose"));
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(client_->browser_->GetMainFrame()->IsValid());

  delegate_.answer_ = YES;
  client_->browser_->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(client_->WaitFor("beforeclose"));
  // A refused close leaves nothing half done: the second request goes through DoClose and the
  // delegate again, so both counts reach 2.
  EXPECT_EQ(delegate_.asked_, 2);
  EXPECT_EQ(client_->Count("doclose"), 2u);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(client_->browser_->GetHost()->GetClient(), nullptr);
}

TEST_F(WindowCloseTest, ClosingTheWindowClosesTheBrowser) {
  ASSERT_TRUE(OpenBrowser("user.html"));
  // NSWindow's close does not ask windowShouldClose, so the delegate's NO has no say here, and the
  // browser ends without a DoClose.
  window_->close();
  ASSERT_TRUE(client_->WaitFor("beforeclose"));
  EXPECT_FALSE(client_->Has("doclose"));
}

TEST_F(WindowCloseTest, DestroyingTheWindowClosesTheBrowser) {
  ASSERT_TRUE(OpenBrowser("gone.html"));
  window_->setDelegate(nullptr);
  window_->release();
  // Null tells TearDown that the window has already been released.
  window_ = nullptr;
  ASSERT_TRUE(client_->WaitFor("beforeclose"));
}

TEST_F(WindowCloseTest, MovingTheViewToAnotherWindowKeepsTheBrowser) {
  ASSERT_TRUE(OpenBrowser("move.html"));
  auto* view = static_cast<NSView*>(client_->browser_->GetHost()->GetWindowHandle());
  NSWindow* other = (new NSWindow())
                        ->initWithContentRect_styleMask_backing_defer(
                            NSMakeRect(0, 0, 200, 200), NSWindowStyleMaskTitled,
                            NSBackingStoreBuffered, NO);
  other->setReleasedWhenClosed(NO);
  // addSubview takes the view out of its former superview, so for a moment it changes windows; the
  // browser must not read that as its window closing.
  other->contentView()->addSubview(view);
  browser_test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(client_->Has("beforeclose"));
  EXPECT_EQ(view->window(), other);
  // The browser now follows the other window.
  other->close();
  EXPECT_TRUE(client_->WaitFor("beforeclose"));
  other->release();
}

TEST_F(WindowCloseTest, ForceAfterDoCloseClosesAtOnce) {
  ASSERT_TRUE(OpenBrowser("force.html"));
  client_->browser_->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(browser_test::WaitUntil([&] { return delegate_.asked_ == 1; }));
  client_->browser_->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client_->WaitFor("beforeclose"));
  // The forced close skips the delegate: the count stays at 1 although its answer is still NO, and
  // the window stays open without its browser.
  EXPECT_EQ(delegate_.asked_, 1);
  EXPECT_TRUE(window_->isVisible());
}

}  // namespace
