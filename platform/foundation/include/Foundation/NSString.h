// An immutable string, UTF-8 inside. Class methods and the methods making new
// strings return autoreleased objects.
#pragma once

#include <string>

#include "Foundation/NSObject.h"

class NSString : public NSObject {
 public:
  NSString() = default;
  explicit NSString(std::string utf8);

  // nil for a null pointer or text that is not valid UTF-8.
  static NSString* stringWithUTF8String(const char* utf8);
  static NSString* string();
  // For `new NSString` (count 1). Returns this, or nil (after releasing this)
  // for a null pointer or invalid UTF-8.
  NSString* initWithUTF8String(const char* utf8);

  const char* UTF8String() const { return utf8_.c_str(); }
  const std::string& stdString() const { return utf8_; }
  NSUInteger length() const;  // in UTF-16 code units

  BOOL isEqualToString(NSString* other) const;
  BOOL isEqual(id other) const override;
  NSUInteger hash() const override;

  NSString* lowercaseString() const;  // ASCII letters only
  BOOL hasPrefix(NSString* prefix) const;
  BOOL hasSuffix(NSString* suffix) const;
  NSString* stringByAppendingString(NSString* other) const;

  // Path helpers with "/" as the separator.
  NSString* stringByAppendingPathComponent(NSString* component) const;
  NSString* stringByDeletingLastPathComponent() const;
  NSString* lastPathComponent() const;

  // Leading decimal number after optional spaces and sign; 0 when there is
  // none; clamped to the int range.
  int intValue() const;

 private:
  std::string utf8_;
};

namespace platform {

// Autoreleased string made from any UTF-8 text (no validation needed for
// text the stand-ins produce themselves).
NSString* MakeString(const std::string& utf8);

// A string that is never freed, for named constants.
NSString* MakeConstantString(const char* utf8);

}  // namespace platform
