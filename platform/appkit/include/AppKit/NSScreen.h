// The one main screen: 1920 by 1080 points unless PLATFORM_SCREEN="WxH"
// (read at first use) or a test says otherwise. Its visible frame leaves out
// a 25-point menu bar at the top and a 70-point dock at the bottom.
#pragma once

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

class NSArray;

class NSScreen : public NSObject {
 public:
  static NSScreen* mainScreen();  // never nil; lives as long as the process
  static NSArray* screens();      // autoreleased: the main screen

  NSRect frame() const;
  NSRect visibleFrame() const;
  CGFloat backingScaleFactor() const { return 1; }

  static constexpr CGFloat kMenuBarHeight = 25;
  static constexpr CGFloat kDockHeight = 70;
};
