// Bytes, immutable.
#pragma once

#include <string>

#include "Foundation/NSObject.h"

// Holds the bytes in a std::string with an explicit length, so zero bytes count like others.
class NSString;

class NSData : public NSObject {
 public:
  explicit NSData(std::string bytes);

  // nil when the file cannot be read.
  static NSData* dataWithContentsOfFile(NSString* path);  // autoreleased
  static NSData* dataWithBytes_length(const void* bytes, NSUInteger length);

  // Points into this object's own storage, so it must not be used after the object is destroyed.
  const void* bytes() const { return bytes_.data(); }
  NSUInteger length() const { return bytes_.size(); }
  const std::string& Bytes() const { return bytes_; }

  BOOL isEqual(id other) const override;

 private:
  std::string bytes_;
};
