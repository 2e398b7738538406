/*
 * Stores a moment as seconds since 1970 and makes autoreleased dates for now, an offset from now
 * and two fixed extremes.
 */
#include "Foundation/NSDate.h"

#include <chrono>

namespace {

// 4001-01-01 and 0001-01-01, as the platform's far dates.
constexpr NSTimeInterval kDistantFuture = 64092211200.0;
constexpr NSTimeInterval kDistantPast = -62135769600.0;

NSTimeInterval Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

NSDate* Make(NSTimeInterval since1970) {
  return static_cast<NSDate*>((new NSDate(since1970))->autorelease());
}

}  // namespace

NSDate::NSDate(NSTimeInterval since1970) : since1970_(since1970) {}

NSDate* NSDate::date() { return Make(Now()); }

NSDate* NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval seconds) {
  return Make(Now() + seconds);
}

NSDate* NSDate::distantFuture() { return Make(kDistantFuture); }

NSDate* NSDate::distantPast() { return Make(kDistantPast); }

// Positive for the future, negative for the past: a date made with offset 10 reads about 7 three
// seconds later.
NSTimeInterval NSDate::timeIntervalSinceNow() const { return since1970_ - Now(); }
