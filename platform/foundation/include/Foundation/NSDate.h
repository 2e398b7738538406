// A point in time (seconds since 1970, wall clock).
#pragma once

#include "Foundation/NSObject.h"

// Keeps one number, set at construction and without a setter; intervals are doubles, so fractions
// of a second fit and times before 1970 are negative.
class NSDate : public NSObject {
 public:
  explicit NSDate(NSTimeInterval since1970);

  static NSDate* date();
  static NSDate* dateWithTimeIntervalSinceNow(NSTimeInterval seconds);
  static NSDate* distantFuture();
  static NSDate* distantPast();

  NSTimeInterval timeIntervalSinceNow() const;
  NSTimeInterval timeIntervalSince1970() const { return since1970_; }

 private:
  NSTimeInterval since1970_;
};
