// The load animation in real root windows: a navigation to the start page
// that has not loaded 4 seconds later shows the connecting view until the
// next load end; one timer serves every window.
#include <chrono>
#include <string>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "LoadAnimation.h"
#include "WindowTestEnvironment.h"
#include "include/cef_request.h"

namespace window_test {
namespace {

class Navigation : public CefRequest {
 public:
  explicit Navigation(std::string url) : url_(std::move(url)) {}
  bool IsReadOnly() override { return true; }
  CefString GetURL() override { return url_; }
  CefString GetMethod() override { return "GET"; }
  TransitionType GetTransitionType() override { return TT_EXPLICIT; }

 private:
  const std::string url_;
  IMPLEMENT_REFCOUNTING(Navigation);
};

// The configured start page is "http://127.0.0.1:1/home".
const char kStartPage[] = "http://127.0.0.1:1/home/";

class LoadAnimationWindowTest : public WindowTest {
 protected:
  scoped_refptr<client::RootWindowMac> OpenLoaded() {
    scoped_refptr<client::RootWindowMac> window = Open();
    // The window's own page must be done, or its load end would end the
    // animation under test.
    EXPECT_TRUE(window && PumpUntil([&] { return !window->GetBrowser()->IsLoading(); }));
    PumpPending();
    return window;
  }
  static void Navigate(client::RootWindowMac* window, const std::string& url) {
    window->OnBeforeBrowse(window->GetBrowser(), window->GetBrowser()->GetMainFrame(),
                           new Navigation(url), false, false);
  }
  static NSView* Shown(client::RootWindowMac* window) {
    return window->window()->contentView()->viewWithTag(client::kLoadAnimTag);
  }
  static void PumpFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }
};

TEST_F(LoadAnimationWindowTest, ShownAfterFourSecondsAndRemovedAtTheLoadEnd) {
  scoped_refptr<client::RootWindowMac> window = OpenLoaded();
  ASSERT_TRUE(window);
  Navigate(window.get(), kStartPage);
  ASSERT_NE(nullptr, client::g_load_anim_timer);
  PumpFor(std::chrono::milliseconds(3000));
  EXPECT_EQ(nullptr, Shown(window.get()));
  ASSERT_TRUE(PumpUntil([&] { return Shown(window.get()) != nullptr; }));
  EXPECT_EQ(window->load_anim_view(), Shown(window.get()));
  // Still pending: no second animation starts while the view is up.
  EXPECT_NE(nullptr, client::g_load_anim_timer);

  window->OnSetLoadingState(false, false, false);
  EXPECT_EQ(nullptr, Shown(window.get()));
  EXPECT_EQ(nullptr, window->load_anim_view());
  EXPECT_EQ(nullptr, client::g_load_anim_timer);
  CloseAndWait(window.get());
}

TEST_F(LoadAnimationWindowTest, OneTimerForAllWindowsAndAnyLoadEndEndsIt) {
  scoped_refptr<client::RootWindowMac> first = OpenLoaded();
  scoped_refptr<client::RootWindowMac> second = OpenLoaded();
  ASSERT_TRUE(first && second);
  // Two final slashes are not the start page.
  Navigate(first.get(), "http://127.0.0.1:1/home//");
  EXPECT_EQ(nullptr, client::g_load_anim_timer);

  Navigate(first.get(), kStartPage);
  dispatch_source_t timer = client::g_load_anim_timer;
  ASSERT_NE(nullptr, timer);
  Navigate(second.get(), "http://127.0.0.1:1/home");
  EXPECT_EQ(timer, client::g_load_anim_timer);
  second->OnSetLoadingState(false, false, false);
  EXPECT_EQ(nullptr, client::g_load_anim_timer);
  PumpFor(std::chrono::milliseconds(4500));
  EXPECT_EQ(nullptr, Shown(first.get()));
  EXPECT_EQ(nullptr, Shown(second.get()));
  CloseAndWait(first.get());
  CloseAndWait(second.get());
}

}  // namespace
}  // namespace window_test
