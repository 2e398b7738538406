// URLs as text. URLWithString refuses text that is not a URL: empty text,
// characters outside those a URL may carry (spaces, quotes, non-ASCII ...)
// and "%" not followed by two hex digits.
#pragma once

#include <string>

#include "Foundation/NSObject.h"

class NSString;

class NSURL : public NSObject {
 public:
  explicit NSURL(std::string text);

  static NSURL* URLWithString(NSString* text);    // autoreleased; nil when malformed
  static NSURL* fileURLWithPath(NSString* path);  // autoreleased; nil for nil or ""

  NSString* absoluteString() const;  // the text as given (file URLs: "file://" + escaped path)
  NSString* scheme() const;          // nil without one
  NSString* host() const;            // nil without an authority
  NSString* path() const;            // percent-decoded; "" when empty
  BOOL isFileURL() const;

  BOOL isEqual(id other) const override;
  NSUInteger hash() const override;

 private:
  std::string text_;
};
