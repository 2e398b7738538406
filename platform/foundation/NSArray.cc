/*
 * An array that owns a reference to each element from construction to destruction. Lookups hand
 * out the stored pointers without an extra retain, so a caller that outlives the array must retain
 * what it keeps.
 */
#include "Foundation/NSArray.h"

#include <string>

#include "PlatformLog.h"

NSArray::NSArray(std::initializer_list<id> objects) : NSArray(std::vector<id>(objects)) {}

NSArray::NSArray(const std::vector<id>& objects) {
  for (id object : objects) {
    // Nulls are skipped, not stored, so later elements move up: {a, nil, b} holds two elements,
    // with b at index 1.
    if (object != nullptr) objects_.push_back(object->retain());
  }
}

NSArray::~NSArray() {
  for (id object : objects_) object->release();
}

NSArray* NSArray::array() { return static_cast<NSArray*>((new NSArray)->autorelease()); }

NSArray* NSArray::arrayWithObjects(std::initializer_list<id> objects) {
  return static_cast<NSArray*>((new NSArray(objects))->autorelease());
}

id NSArray::objectAtIndex(NSUInteger index) const {
  if (index >= objects_.size()) {
    platform::LogPlatformError("Foundation", "objectAtIndex: index " + std::to_string(index) +
                                                 " beyond " + std::to_string(objects_.size()));
    return nil;
  }
  return objects_[index];
}

id NSArray::firstObject() const { return objects_.empty() ? nil : objects_.front(); }

id NSArray::lastObject() const { return objects_.empty() ? nil : objects_.back(); }

BOOL NSArray::containsObject(id object) const {
  return indexOfObject(object) != static_cast<NSUInteger>(NSNotFound);
}

NSUInteger NSArray::indexOfObject(id object) const {
  if (object == nullptr) return NSNotFound;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    // Compares by isEqual, not by pointer, so an equal but distinct object is found; with
    // duplicates the lowest index wins.
    if (objects_[i]->isEqual(object)) return i;
  }
  return NSNotFound;
}

BOOL NSArray::isEqual(id other) const {
  // The cast gives null for a null or a non-array argument, and both compare unequal.
  const NSArray* array = dynamic_cast<const NSArray*>(other);
  if (array == nullptr || array->objects_.size() != objects_.size()) return NO;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (!objects_[i]->isEqual(array->objects_[i])) return NO;
  }
  return YES;
}
