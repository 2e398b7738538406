// The run loop object over the process's one main loop. Only the main
// thread has a loop that runs; other threads get an object that refuses.
#pragma once

#include "Foundation/NSObject.h"

class NSDate;
class NSString;
class NSTimer;

extern NSString* const NSDefaultRunLoopMode;
extern NSString* const NSRunLoopCommonModes;

class NSRunLoop : public NSObject {
 public:
  static NSRunLoop* currentRunLoop();
  static NSRunLoop* mainRunLoop();

  // Runs the loop in `mode` until `limit_date` or until one source (task,
  // timer, descriptor) was handled. NO when the loop cannot run here.
  BOOL runMode_beforeDate(NSString* mode, NSDate* limit_date);
  // Schedules `timer` in `mode` (it stays retained until invalidated).
  void addTimer_forMode(NSTimer* timer, NSString* mode);

  explicit NSRunLoop(bool is_main);
  bool IsMain() const { return is_main_; }

 private:
  bool is_main_;
};
