// Threads as objects. Only the current and the main thread are reachable.
#pragma once

#include "Foundation/NSObject.h"

class NSThread : public NSObject {
 public:
  static NSThread* currentThread();  // not retained; lives as long as its thread
  static NSThread* mainThread();
  static BOOL isMainThread();  // is the caller on the main thread
  static void sleepForTimeInterval(NSTimeInterval seconds);

  // The instance form of isMainThread (a static and a member function cannot
  // share one name in C++).
  BOOL isMainThreadInstance() const { return is_main_; }

  explicit NSThread(bool is_main);

 private:
  bool is_main_;
};
