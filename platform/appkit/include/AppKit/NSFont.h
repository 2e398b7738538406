// Fonts known by name and size only.
#pragma once

#include <string>

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

// Pairs a font name with a point size, both fixed at construction: there are no setters, so
// another size means another object.
class NSFont : public NSObject {
 public:
  NSFont(std::string name, CGFloat size) : name_(std::move(name)), size_(size) {}

  static NSFont* systemFontOfSize(CGFloat size);  // autoreleased

  CGFloat pointSize() const { return size_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  CGFloat size_;
};
