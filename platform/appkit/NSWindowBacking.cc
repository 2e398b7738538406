// The window's backing scale factor and its screen coordinates.
#include <cmath>

#include "AppKit/NSWindow.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "PlatformLog.h"

NSString* const NSWindowDidChangeBackingPropertiesNotification =
    platform::MakeConstantString("NSWindowDidChangeBackingPropertiesNotification");

namespace {

// The factors a screen may have.
constexpr CGFloat kMinBackingScale = 1;
constexpr CGFloat kMaxBackingScale = 4;

}  // namespace

void NSWindow::SetBackingScaleFactor(CGFloat factor) {
  // NaN would pass both range comparisons, so the finite test is needed. The limits 1 and 4
  // themselves are accepted.
  if (!std::isfinite(factor) || factor < kMinBackingScale || factor > kMaxBackingScale) {
    platform::LogPlatformError("AppKit", "backing scale factor " + std::to_string(factor) + " refused");
    return;
  }
  if (factor == backing_scale_factor_) return;
  // Stored before posting, so observers read the new factor.
  backing_scale_factor_ = factor;
  NSNotificationCenter::defaultCenter()->postNotificationName_object(
      NSWindowDidChangeBackingPropertiesNotification, this);
}

// Shifts by the window's origin only: a rect at (10, 20) in a window at (100, 200) lands at (110,
// 220), with its size unchanged.
NSRect NSWindow::convertRectToScreen(NSRect rect) const {
  rect.origin.x += frame_.origin.x;
  rect.origin.y += frame_.origin.y;
  return rect;
}
