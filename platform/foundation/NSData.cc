/*
 * Wraps a byte string as an autoreleased object, filled from a whole file or copied from caller
 * memory.
 */
#include "Foundation/NSData.h"

#include <fstream>
#include <iterator>

#include "Foundation/NSString.h"

NSData::NSData(std::string bytes) : bytes_(std::move(bytes)) {}

NSData* NSData::dataWithContentsOfFile(NSString* path) {
  if (path == nullptr) return nil;
  std::ifstream file(path->stdString(), std::ios::binary);
  // An empty file passes this test and gives an object with zero bytes, not nil.
  if (!file) return nil;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return nil;
  return static_cast<NSData*>((new NSData(std::move(bytes)))->autorelease());
}

NSData* NSData::dataWithBytes_length(const void* bytes, NSUInteger length) {
  std::string copy;
  // A null pointer gives empty data whatever the length.
  if (bytes != nullptr) copy.assign(static_cast<const char*>(bytes), length);
  return static_cast<NSData*>((new NSData(std::move(copy)))->autorelease());
}

BOOL NSData::isEqual(id other) const {
  const NSData* data = dynamic_cast<const NSData*>(other);
  return data != nullptr && data->bytes_ == bytes_;
}
