// A boxed integer or boolean.
#pragma once

#include "Foundation/NSObject.h"

// Stores each value as a long long, with a separate flag for booleans; the accessors convert on
// reading and leave the stored value alone.
class NSNumber : public NSObject {
 public:
  explicit NSNumber(long long value = 0, bool is_bool = false);

  static NSNumber* numberWithInt(int value);
  static NSNumber* numberWithLongLong(long long value);
  static NSNumber* numberWithBool(BOOL value);
  static NSNumber* numberWithInteger(NSInteger value);

  // Narrows without clamping: with a 32-bit int, 4294967297 reads as 1.
  int intValue() const { return static_cast<int>(value_); }
  long long longLongValue() const { return value_; }
  NSInteger integerValue() const { return static_cast<NSInteger>(value_); }
  BOOL boolValue() const { return value_ != 0; }
  bool IsBool() const { return is_bool_; }

  BOOL isEqual(id other) const override;
  NSUInteger hash() const override;

 private:
  long long value_;
  bool is_bool_;
};
