/*
 * Describes a single screen whose size comes from the PLATFORM_SCREEN environment variable or a
 * default. The size sits in one place behind a mutex and is read on each call of frame, so the
 * testing functions also change what an NSScreen already handed out reports. visibleFrame derives
 * from frame by taking off the menu bar and the Dock.
 */
#include "AppKit/NSScreen.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "AppKitTesting.h"
#include "Foundation/NSArray.h"
#include "PlatformLog.h"

namespace {

constexpr CGFloat kDefaultWidth = 1920;
constexpr CGFloat kDefaultHeight = 1080;
constexpr int kSmallest = 100;
constexpr int kLargest = 100000;

struct ScreenSize {
  std::mutex lock;
  NSSize size;
};

// "WxH" with whole numbers in a sane range; the default otherwise.
NSSize SizeFromEnvironment() {
  const char* text = std::getenv("PLATFORM_SCREEN");
  if (text == nullptr || *text == '\0') return NSMakeSize(kDefaultWidth, kDefaultHeight);
  int width = 0, height = 0;
  char tail = 0;
  // The tail catches leftovers: "800x600" fills two fields and passes, while "800x600px" fills
  // three and is refused, as is a side outside 100 to 100000.
  if (std::sscanf(text, "%dx%d%c", &width, &height, &tail) == 2 && width >= kSmallest &&
      height >= kSmallest && width <= kLargest && height <= kLargest)
    return NSMakeSize(width, height);
  platform::LogPlatformError("AppKit", std::string("PLATFORM_SCREEN=\"") + text +
                                           "\" is not WxH; the default screen is used");
  return NSMakeSize(kDefaultWidth, kDefaultHeight);
}

ScreenSize& Size() {
  // Set up once on first use and not deleted, so it stays usable while the process exits.
  static ScreenSize* size = [] {
    auto* s = new ScreenSize;
    s->size = SizeFromEnvironment();
    return s;
  }();
  return *size;
}

}  // namespace

NSScreen* NSScreen::mainScreen() {
  static NSScreen* screen = [] {
    auto* s = new NSScreen;
    s->MakePermanent();
    return s;
  }();
  return screen;
}

NSArray* NSScreen::screens() { return NSArray::arrayWithObjects({mainScreen()}); }

NSRect NSScreen::frame() const {
  // The lock keeps width and height from being read halfway through a change.
  std::lock_guard<std::mutex> guard(Size().lock);
  return NSRect{NSZeroPoint, Size().size};
}

NSRect NSScreen::visibleFrame() const {
  const NSRect full = frame();
  // A screen lower than both bars together gets height 0, not a negative one.
  const CGFloat height = std::max<CGFloat>(0, full.size.height - kMenuBarHeight - kDockHeight);
  return NSMakeRect(0, kDockHeight, full.size.width, height);
}

namespace platform {

void SetMainScreenSizeForTesting(CGFloat width, CGFloat height) {
  MarkProcessDriven();
  std::lock_guard<std::mutex> guard(Size().lock);
  Size().size = NSMakeSize(width, height);
}

void ResetMainScreenSizeForTesting() {
  const NSSize size = SizeFromEnvironment();
  std::lock_guard<std::mutex> guard(Size().lock);
  Size().size = size;
}

}  // namespace platform
