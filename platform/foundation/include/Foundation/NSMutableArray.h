// A list that can change; adding retains, removing releases.
#pragma once

#include "Foundation/NSArray.h"

class NSMutableArray : public NSArray {
 public:
  NSMutableArray() = default;

  static NSMutableArray* array();

  // nil is refused with a log line.
  void addObject(id object);
  void insertObject_atIndex(id object, NSUInteger index);
  // Removes every element equal to `object` (isEqual).
  void removeObject(id object);
  void removeObjectAtIndex(NSUInteger index);
  void removeAllObjects();
};
