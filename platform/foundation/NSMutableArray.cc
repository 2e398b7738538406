/*
 * Adds insertion and removal to the array. Each stored element carries one reference, taken on
 * insertion and given up on removal, and a refused call leaves the array unchanged.
 */
#include "Foundation/NSMutableArray.h"

#include <string>

#include "PlatformLog.h"

NSMutableArray* NSMutableArray::array() {
  return static_cast<NSMutableArray*>((new NSMutableArray)->autorelease());
}

void NSMutableArray::addObject(id object) { insertObject_atIndex(object, objects_.size()); }

void NSMutableArray::insertObject_atIndex(id object, NSUInteger index) {
  // An index equal to the size is valid and appends, which addObject relies on: three elements
  // accept 0 to 3.
  if (object == nullptr || index > objects_.size()) {
    platform::LogPlatformError("Foundation", "insertObject: nil object or index " +
                                                 std::to_string(index) + " out of range");
    return;
  }
  objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(index), object->retain());
}

void NSMutableArray::removeObject(id object) {
  if (object == nullptr) return;
  // Kept alive until the scan is over: `object` may be one of the elements.
  object->retain();
  std::vector<id> kept;
  // Goes through the whole array, so every equal element is removed and the others keep their
  // order.
  for (id element : objects_) {
    if (element->isEqual(object)) {
      element->release();
    } else {
      kept.push_back(element);
    }
  }
  objects_.swap(kept);
  object->release();
}

void NSMutableArray::removeObjectAtIndex(NSUInteger index) {
  if (index >= objects_.size()) {
    platform::LogPlatformError(
        "Foundation", "removeObjectAtIndex: index " + std::to_string(index) + " out of range");
    return;
  }
  id element = objects_[index];
  // Erased before the release, so a destructor that reaches this array no longer finds the
  // element.
  objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(index));
  element->release();
}

void NSMutableArray::removeAllObjects() {
  std::vector<id> old;
  // The array is already empty when the releases begin, for the same reason.
  old.swap(objects_);
  for (id element : old) element->release();
}
