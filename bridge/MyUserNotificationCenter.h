// User notifications and the dock badge for notices the engine raises while
// the client window is not the key window.
#pragma once

#include "AppKit/NSUserNotificationCenter.h"
#include "Foundation/NSObject.h"

class NSImage;
class NSString;

class MyUserNotificationCenter : public NSObject, public NSUserNotificationCenterDelegate {
 public:
  // Created once, never released.
  static MyUserNotificationCenter* sharedUserNotificationCenter();

  // Main thread.
  void showUserNotificationWithTitle_withSubTitle_withInformativeText_withContentImage(
      NSString* title, NSString* subtitle, NSString* text, NSImage* image);
  // Main thread. Nil clears the badge.
  void showNotificaitonInDockWithNumberText(NSString* text);

  // Shown also while the client is the active application.
  BOOL userNotificationCenter_shouldPresentNotification(NSUserNotificationCenter* center,
                                                        NSUserNotification* notification) override;
};
