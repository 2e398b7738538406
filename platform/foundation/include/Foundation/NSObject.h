// The root class: a thread-safe retain count. Objects are created with plain
// `new` (count 1) and destroyed by the release that drops the count to 0.
#pragma once

#include <atomic>
#include <functional>

#include "Foundation/NSObjCRuntime.h"
#include "Foundation/NSSelector.h"

class NSObject {
 public:
  NSObject();
  virtual ~NSObject();

  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;

  id retain();
  void release();
  NSUInteger retainCount() const;  // NSUIntegerMax for constants
  id autorelease();                // released when the current pool drains

  virtual BOOL isEqual(id other) const;
  virtual NSUInteger hash() const;

  // Sends `selector` (taking at most one object) to this object on the main
  // thread. The receiver and `arg` stay retained until it has run. With
  // `wait` on the main thread it runs at once; from another thread the caller
  // blocks until it ran. Without `wait` it always runs from the main loop.
  void performSelectorOnMainThread_withObject_waitUntilDone(SEL selector, id arg, BOOL wait);

  // Objects that live as long as the process (string constants): retain and
  // release do nothing.
  void MakePermanent();
  bool IsPermanent() const;

 private:
  std::atomic<NSUInteger> retain_count_{1};
};

namespace platform {

// Runs `work` on the main thread with the semantics of
// performSelectorOnMainThread (inside an autorelease pool of its own).
void PerformOnMainThread(std::function<void()> work, bool wait);

}  // namespace platform
