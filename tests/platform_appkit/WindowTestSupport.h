// A window delegate that writes down what it hears, and a fixture that
// gives each test a fresh pool and screen and closes its windows.
#pragma once

#include <string>
#include <vector>

#include "AppKit/AppKit.h"
#include "AppKitTesting.h"
#include "gtest/gtest.h"

namespace platform_test {

class RecordingDelegate : public NSObject, public NSWindowDelegate {
 public:
  BOOL windowShouldClose(NSWindow*) override {
    events.push_back("shouldClose");
    return should_close;
  }
  NSSize windowWillResize_toSize(NSWindow*, NSSize size) override {
    events.push_back("willResize");
    proposed.push_back(size);
    if (resize_answer.width > 0) return resize_answer;
    return size;
  }
  void windowWillClose(NSNotification* n) override { Note("willClose", n); }
  void windowDidBecomeKey(NSNotification* n) override { Note("didBecomeKey", n); }
  void windowDidResignKey(NSNotification* n) override { Note("didResignKey", n); }
  void windowDidMiniaturize(NSNotification* n) override { Note("didMiniaturize", n); }
  void windowDidDeminiaturize(NSNotification* n) override { Note("didDeminiaturize", n); }
  void windowDidResize(NSNotification* n) override { Note("didResize", n); }
  void windowDidMove(NSNotification* n) override { Note("didMove", n); }
  void windowWillEnterFullScreen(NSNotification* n) override { Note("willEnterFullScreen", n); }
  void windowDidEnterFullScreen(NSNotification* n) override { Note("didEnterFullScreen", n); }
  void windowWillExitFullScreen(NSNotification* n) override { Note("willExitFullScreen", n); }
  void windowDidExitFullScreen(NSNotification* n) override { Note("didExitFullScreen", n); }

  // The events since the last call, then forgotten.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(events);
    return taken;
  }

  std::vector<std::string> events;
  std::vector<id> objects;  // the notifications' objects
  std::vector<NSSize> proposed;
  BOOL should_close = YES;
  NSSize resize_answer;

 private:
  void Note(const char* name, NSNotification* n) {
    events.push_back(name);
    objects.push_back(n->object());
  }
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : pool_(new NSAutoreleasePool) { platform::SetMainScreenSizeForTesting(1920, 1080); }
  ~WindowTest() override {
    // Copies: closing changes the list.
    // The delegates of a test body are gone by now; closing one window may
    // notify another, so none may keep its delegate.
    const std::vector<NSWindow*> windows = platform::AllWindows();
    for (NSWindow* window : windows) window->setDelegate(nullptr);
    for (NSWindow* window : windows) window->close();
    for (NSWindow* window : kept_) window->release();
    platform::ResetSharedApplicationForTesting();
    pool_->release();
    platform::ResetMainScreenSizeForTesting();
  }

  // A titled, closable, miniaturisable, resizable window with content at
  // `content`, kept until the test ends.
  NSWindow* MakeWindow(NSRect content = NSMakeRect(100, 100, 800, 600),
                       NSWindowStyleMask style = NSWindowStyleMaskTitled |
                                                 NSWindowStyleMaskClosable |
                                                 NSWindowStyleMaskMiniaturizable |
                                                 NSWindowStyleMaskResizable) {
    NSWindow* window = (new NSWindow)
                           ->initWithContentRect_styleMask_backing_defer(
                               content, style, NSBackingStoreBuffered, NO);
    window->setReleasedWhenClosed(NO);
    kept_.push_back(window);
    return window;
  }

 private:
  NSAutoreleasePool* pool_;
  std::vector<NSWindow*> kept_;
};

inline void ExpectRect(NSRect expected, NSRect actual) {
  EXPECT_DOUBLE_EQ(expected.origin.x, actual.origin.x);
  EXPECT_DOUBLE_EQ(expected.origin.y, actual.origin.y);
  EXPECT_DOUBLE_EQ(expected.size.width, actual.size.width);
  EXPECT_DOUBLE_EQ(expected.size.height, actual.size.height);
}

}  // namespace platform_test
