// Pools collect autoreleased objects of their thread and release them when
// drained. Pools nest per thread; draining an outer pool drains the inner
// ones first. `drain` and `release` both end the pool (as without garbage
// collection). Objects autoreleased with no pool on their thread are released
// when the thread ends.
#pragma once

#include <vector>

#include "Foundation/NSObject.h"

class NSAutoreleasePool : public NSObject {
 public:
  NSAutoreleasePool();
  ~NSAutoreleasePool() override;

  void drain();

  // Adds `object` to the innermost pool of the calling thread.
  static void addObject(id object);

 private:
  void ReleaseObjects();
  std::vector<id> objects_;
  NSAutoreleasePool* outer_;
};
