// Delivers user notifications: each one is recorded in the platform journal
// as {"kind":"notification","title":...,"subtitle":...,"text":...} (null for
// texts not set) and then reported to the delegate as delivered.
#pragma once

#include "Foundation/NSObject.h"

class NSUserNotification;
class NSUserNotificationCenter;

class NSUserNotificationCenterDelegate {
 public:
  virtual ~NSUserNotificationCenterDelegate() = default;
  virtual BOOL userNotificationCenter_shouldPresentNotification(NSUserNotificationCenter* center,
                                                                NSUserNotification* notification) {
    (void)center;
    (void)notification;
    return NO;
  }
  virtual void userNotificationCenter_didDeliverNotification(NSUserNotificationCenter* center,
                                                             NSUserNotification* notification) {
    (void)center;
    (void)notification;
  }
};

class NSUserNotificationCenter : public NSObject {
 public:
  static NSUserNotificationCenter* defaultUserNotificationCenter();

  // Not retained.
  NSUserNotificationCenterDelegate* delegate() const { return delegate_; }
  void setDelegate(NSUserNotificationCenterDelegate* delegate) { delegate_ = delegate; }

  // Main thread. Both deliver at once (no delivery date is modelled).
  void deliverNotification(NSUserNotification* notification);
  void scheduleNotification(NSUserNotification* notification);

 private:
  NSUserNotificationCenterDelegate* delegate_ = nullptr;
};
