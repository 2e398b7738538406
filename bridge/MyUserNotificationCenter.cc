/*
 * Passes notices to the system's notification center and dock tile. One shared object builds each
 * notification and also serves as the center's delegate.
 */
#include "MyUserNotificationCenter.h"

#include "AppKit/NSApplication.h"
#include "AppKit/NSDockTile.h"
#include "AppKit/NSUserNotification.h"

MyUserNotificationCenter* MyUserNotificationCenter::sharedUserNotificationCenter() {
  static MyUserNotificationCenter* const shared = new MyUserNotificationCenter();
  return shared;
}

void MyUserNotificationCenter::
    showUserNotificationWithTitle_withSubTitle_withInformativeText_withContentImage(
        NSString* title, NSString* subtitle, NSString* text, NSImage* image) {
  NSUserNotification* notification = new NSUserNotification();
  notification->setTitle(title);
  notification->setSubtitle(subtitle);
  notification->setInformativeText(text);
  notification->setContentImage(image);
  NSUserNotificationCenter* center = NSUserNotificationCenter::defaultUserNotificationCenter();
  // Set before scheduling, so that the delegate is in place at delivery. The center does not
  // retain it, which the never-released shared object allows for.
  center->setDelegate(this);
  center->scheduleNotification(notification);
  // Balances the new above, once the center has taken the notification.
  notification->release();
}

void MyUserNotificationCenter::showNotificaitonInDockWithNumberText(NSString* text) {
  NSApplication::sharedApplication()->dockTile()->setBadgeLabel(text);
}

BOOL MyUserNotificationCenter::userNotificationCenter_shouldPresentNotification(
    NSUserNotificationCenter*, NSUserNotification*) {
  return YES;
}
