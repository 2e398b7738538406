/*
 * Boxes a long long for use as an object: the factories return autoreleased instances, while
 * equality and hash look only at the stored number.
 */
#include "Foundation/NSNumber.h"

#include <functional>

NSNumber::NSNumber(long long value, bool is_bool) : value_(value), is_bool_(is_bool) {}

NSNumber* NSNumber::numberWithInt(int value) { return numberWithLongLong(value); }

NSNumber* NSNumber::numberWithLongLong(long long value) {
  return static_cast<NSNumber*>((new NSNumber(value))->autorelease());
}

NSNumber* NSNumber::numberWithBool(BOOL value) {
  return static_cast<NSNumber*>((new NSNumber(value ? 1 : 0, true))->autorelease());
}

NSNumber* NSNumber::numberWithInteger(NSInteger value) { return numberWithLongLong(value); }

// A boolean YES equals a number 1, because is_bool_ is not compared; hash() ignores it too, so
// equal objects hash alike.
BOOL NSNumber::isEqual(id other) const {
  const NSNumber* number = dynamic_cast<const NSNumber*>(other);
  return number != nullptr && number->value_ == value_;
}

NSUInteger NSNumber::hash() const { return std::hash<long long>()(value_); }
