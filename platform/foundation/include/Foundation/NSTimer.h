// Timers on the main loop. A scheduled timer keeps itself and its target
// retained until it is invalidated (a one-shot timer invalidates itself after
// firing). Added for several modes, it still fires once per due time.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSObject.h"

class NSRunLoop;

class NSTimer : public NSObject {
 public:
  // `selector` takes the timer (as id or NSTimer*) or nothing.
  static NSTimer* timerWithTimeInterval_target_selector_userInfo_repeats(NSTimeInterval interval,
                                                                         id target, SEL selector,
                                                                         id user_info,
                                                                         BOOL repeats);
  // The same, added to the current run loop in the default mode.
  static NSTimer* scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
      NSTimeInterval interval, id target, SEL selector, id user_info, BOOL repeats);

  void invalidate();
  BOOL isValid() const;
  void fire();  // sends the message now; a one-shot timer is then invalidated
  id userInfo() const { return user_info_; }
  NSTimeInterval timeInterval() const { return repeats_ ? interval_ : 0; }

  ~NSTimer() override;

 private:
  friend class NSRunLoop;
  struct Control;

  NSTimer(NSTimeInterval interval, id target, SEL selector, id user_info, BOOL repeats);
  void Schedule(const std::string& mode);
  void FireFromLoop();
  void SendMessage();

  NSTimeInterval interval_;
  id target_;  // retained until invalidated
  SEL selector_;
  id user_info_;  // retained for the timer's life
  bool repeats_;
  std::shared_ptr<Control> control_;
};
