// Colours as calibrated red, green, blue and alpha components (0 to 1).
#pragma once

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

// Holds one colour as four numbers given at construction; the getters read them back and there is
// no setter, so several holders can share a colour without it changing under them.
class NSColor : public NSObject {
 public:
  NSColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);

  // Components outside 0..1 are clamped. Autoreleased.
  static NSColor* colorWithCalibratedRed_green_blue_alpha(CGFloat red, CGFloat green, CGFloat blue,
                                                          CGFloat alpha);
  static NSColor* colorWithRed_green_blue_alpha(CGFloat red, CGFloat green, CGFloat blue,
                                                CGFloat alpha);
  static NSColor* clearColor();
  static NSColor* whiteColor();
  static NSColor* blackColor();

  CGFloat redComponent() const { return red_; }
  CGFloat greenComponent() const { return green_; }
  CGFloat blueComponent() const { return blue_; }
  CGFloat alphaComponent() const { return alpha_; }

  // The argument is a plain id, so it can be nil or an object of another class.
  BOOL isEqual(id other) const override;

 private:
  // These have no default values, so the constructor has to set all four.
  CGFloat red_, green_, blue_, alpha_;
};
