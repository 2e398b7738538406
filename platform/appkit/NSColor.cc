/*
 * Builds autoreleased colours from four components held in the range 0 to 1 and compares them by
 * value. Calibrated and plain colours come from the same factory and do not differ.
 */
#include "AppKit/NSColor.h"

#include <algorithm>

namespace {
// So 1.5 becomes 1 and -0.2 becomes 0. A NaN fails the comparison in std::max and comes out as 0.
CGFloat Unit(CGFloat value) { return std::min<CGFloat>(1, std::max<CGFloat>(0, value)); }
}  // namespace

NSColor::NSColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
    : red_(Unit(red)), green_(Unit(green)), blue_(Unit(blue)), alpha_(Unit(alpha)) {}

NSColor* NSColor::colorWithCalibratedRed_green_blue_alpha(CGFloat red, CGFloat green, CGFloat blue,
                                                          CGFloat alpha) {
  return static_cast<NSColor*>((new NSColor(red, green, blue, alpha))->autorelease());
}

NSColor* NSColor::colorWithRed_green_blue_alpha(CGFloat red, CGFloat green, CGFloat blue,
                                                CGFloat alpha) {
  return colorWithCalibratedRed_green_blue_alpha(red, green, blue, alpha);
}

NSColor* NSColor::clearColor() { return colorWithCalibratedRed_green_blue_alpha(0, 0, 0, 0); }
NSColor* NSColor::whiteColor() { return colorWithCalibratedRed_green_blue_alpha(1, 1, 1, 1); }
NSColor* NSColor::blackColor() { return colorWithCalibratedRed_green_blue_alpha(0, 0, 0, 1); }

// Compares the clamped components exactly, with no tolerance, so a red of 1.5 equals a red of 1.
// Nil and objects of other classes are unequal.
BOOL NSColor::isEqual(id other) const {
  const NSColor* color = dynamic_cast<const NSColor*>(other);
  return color != nullptr && color->red_ == red_ && color->green_ == green_ &&
         color->blue_ == blue_ && color->alpha_ == alpha_;
}
