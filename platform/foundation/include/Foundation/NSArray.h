// An ordered list of retained objects.
#pragma once

#include <initializer_list>
#include <vector>

#include "Foundation/NSObject.h"

class NSArray : public NSObject {
 public:
  NSArray() = default;
  // Retains every object; nil entries are skipped.
  explicit NSArray(std::initializer_list<id> objects);
  explicit NSArray(const std::vector<id>& objects);
  ~NSArray() override;

  static NSArray* array();
  static NSArray* arrayWithObjects(std::initializer_list<id> objects);

  NSUInteger count() const { return objects_.size(); }
  // nil (and a log line) for an index out of range.
  id objectAtIndex(NSUInteger index) const;
  id firstObject() const;
  id lastObject() const;
  BOOL containsObject(id object) const;       // by isEqual
  NSUInteger indexOfObject(id object) const;  // by isEqual; NSNotFound when absent

  BOOL isEqual(id other) const override;

 protected:
  std::vector<id> objects_;
};
