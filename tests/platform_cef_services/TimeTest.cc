/*
 * Checks CefTime's conversions between calendar fields and the seconds, milliseconds or doubles
 * counted from 1970 in UTC. Fixed dates and a sweep against gmtime_r cover ordinary times in both
 * directions. The other tests cover fractions of a second, fields that form no date, and inputs
 * outside the years 1 to 9999, which clamp to the nearer end.
 */
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>

#include "gtest/gtest.h"
#include "include/internal/cef_time.h"

namespace {

// Leaves day_of_week alone, which is why the table of known times carries the weekday separately
// and checks it on its own.
CefTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int millisecond = 0) {
  CefTime time;
  time.year = year;
  time.month = month;
  time.day_of_month = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.millisecond = millisecond;
  return time;
}

struct KnownTime {
  CefTime fields;
  int64_t seconds;
  // 0 = Sunday.
  int day_of_week;
};

TEST(CefTimeTest, KnownDatesConvertBothWays) {
  // The row for -1 needs rounding down, not towards zero: one second before the epoch lies on the
  // day before. For 2000-02-29 12:00 the sum is 11016 days * 86400 + 43200 = 951825600.
  const KnownTime kTimes[] = {
      {Make(1970, 1, 1), 0, 4},
      {Make(1969, 12, 31, 23, 59, 59), -1, 3},
      {Make(2000, 2, 29, 12), 951825600, 2},
      {Make(2038, 1, 19, 3, 14, 8), 2147483648LL, 2},  // past 32 bits
      {Make(2300, 4, 11), 10422432000LL, 3},
      {Make(1601, 1, 1), -11644473600LL, 1},
      {Make(9999, 12, 31, 23, 59, 59), 253402300799LL, 5},
  };
  for (const KnownTime& known : kTimes) {
    SCOPED_TRACE(known.seconds);
    EXPECT_EQ(known.seconds, static_cast<int64_t>(known.fields.GetTimeT()));
    CefTime back(static_cast<time_t>(known.seconds));
    EXPECT_EQ(known.fields, back);
    EXPECT_EQ(known.day_of_week, back.day_of_week);
  }
}

TEST(CefTimeTest, AgreesWithTheCLibraryAcrossTheCalendar) {
  // Every 997 hours from 1650 to 2400: odd steps hit every month, day and hour.
  for (int64_t seconds = -10000000000LL; seconds < 13000000000LL; seconds += 997 * 3600 + 17) {
    // The step is 997 * 3600 + 17 = 3589217 seconds, so minutes and seconds shift as well, and
    // about 6400 times are compared.
    const time_t t = static_cast<time_t>(seconds);
    std::tm expected{};
    ASSERT_NE(nullptr, gmtime_r(&t, &expected));
    const CefTime time(t);
    // std::tm counts years from 1900 and months from 0, CefTime from year 0 and month 1, hence the
    // offsets. ASSERT stops at the first mismatch, where EXPECT could report thousands.
    ASSERT_EQ(expected.tm_year + 1900, time.year) << seconds;
    ASSERT_EQ(expected.tm_mon + 1, time.month) << seconds;
    ASSERT_EQ(expected.tm_mday, time.day_of_month) << seconds;
    ASSERT_EQ(expected.tm_hour, time.hour) << seconds;
    ASSERT_EQ(expected.tm_min, time.minute) << seconds;
    ASSERT_EQ(expected.tm_sec, time.second) << seconds;
    ASSERT_EQ(expected.tm_wday, time.day_of_week) << seconds;
    ASSERT_EQ(t, time.GetTimeT()) << seconds;
  }
}

TEST(CefTimeTest, DoublesKeepMilliseconds) {
  CefTime time;
  time.SetDoubleT(1.5);
  EXPECT_EQ(Make(1970, 1, 1, 0, 0, 1, 500), time);
  EXPECT_DOUBLE_EQ(1.5, time.GetDoubleT());

  // Before the epoch the fraction still counts forward within the second.
  time.SetDoubleT(-0.25);
  // -0.25 is second -1 plus 750 milliseconds, not second 0 minus 250.
  EXPECT_EQ(Make(1969, 12, 31, 23, 59, 59, 750), time);
  EXPECT_DOUBLE_EQ(-0.25, time.GetDoubleT());

  const CefTime far = Make(2300, 4, 11, 0, 0, 0, 123);
  // A double of this size still resolves about 2 microseconds, so the milliseconds survive.
  EXPECT_DOUBLE_EQ(10422432000.123, far.GetDoubleT());
  // Delta is in milliseconds, the object's time minus the argument: 1123 - 0.
  EXPECT_EQ(1123, Make(1970, 1, 1, 0, 0, 1, 123).Delta(Make(1970, 1, 1)));
}

TEST(CefTimeTest, FieldsThatFormNoDateConvertToZero) {
  const CefTime kInvalid[] = {
      CefTime(),                       // all zero
      Make(2023, 2, 29),               // no leap year
      Make(1900, 2, 29),               // centuries are not
      Make(2024, 4, 31),
      Make(2024, 13, 1),
      Make(2024, 1, 1, 24),
      Make(2024, 1, 1, 0, 60),
      Make(2024, 1, 1, 0, 0, 61),
      Make(2024, 1, 1, 0, 0, 0, 1000),
      Make(10000, 1, 1),
  };
  for (const CefTime& time : kInvalid) {
    SCOPED_TRACE(testing::Message() << time.year << "-" << time.month << "-" << time.day_of_month);
    EXPECT_FALSE(time.IsValid());
    // Zero is also what 1970-01-01 converts to, so a caller needs IsValid to tell the two apart.
    EXPECT_EQ(0, time.GetTimeT());
    EXPECT_EQ(0.0, time.GetDoubleT());
  }
  // 2000 divides by 400 and so is a leap year, unlike 1900 in the table.
  EXPECT_TRUE(Make(2000, 2, 29).IsValid());
  // A leap second reads as the second before it.
  EXPECT_EQ(Make(2016, 12, 31, 23, 59, 59).GetTimeT(), Make(2016, 12, 31, 23, 59, 60).GetTimeT());
}

// Values from pages and cookie files can be anything: each setter lands on
// the first or last time a CefTime holds instead of overflowing.
TEST(CefTimeTest, ExtremeValuesClampToTheYearsACefTimeHolds) {
  const CefTime first = Make(1, 1, 1);
  // Setting whole seconds leaves no milliseconds, so that setter's upper end is .000, while the
  // millisecond and double setters reach .999.
  const CefTime last_second = Make(9999, 12, 31, 23, 59, 59);
  const CefTime last = Make(9999, 12, 31, 23, 59, 59, 999);
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(CefTime&)> set;
    CefTime expected;
  };
  // kMin / 1000 - 1 is the first value below zero that no longer fits 64 bits once multiplied by
  // 1000, so it catches a conversion to milliseconds done before clamping.
  const Case kCases[] = {
      {"seconds, smallest", [](CefTime& t) { t.SetTimeT(static_cast<time_t>(kMin)); }, first},
      {"seconds, smallest / 1000 - 1",
       [](CefTime& t) { t.SetTimeT(static_cast<time_t>(kMin / 1000 - 1)); }, first},
      {"seconds, largest", [](CefTime& t) { t.SetTimeT(static_cast<time_t>(kMax)); }, last_second},
      {"seconds, one before year 1", [](CefTime& t) { t.SetTimeT(-62135596801); }, first},
      {"seconds, one after year 9999", [](CefTime& t) { t.SetTimeT(253402300800); }, last_second},
      {"milliseconds, smallest", [](CefTime& t) { t.SetMilliseconds(kMin); }, first},
      {"milliseconds, largest", [](CefTime& t) { t.SetMilliseconds(kMax); }, last},
      {"double, -1e300", [](CefTime& t) { t.SetDoubleT(-1e300); }, first},
      {"double, +inf", [=](CefTime& t) { t.SetDoubleT(kInf); }, last},
      {"double, -inf", [=](CefTime& t) { t.SetDoubleT(-kInf); }, first},
      {"double, NaN: no date", [](CefTime& t) { t.SetDoubleT(std::nan("")); }, CefTime()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts from an ordinary date, so a setter that left the fields untouched would fail, also
    // for NaN, which has to give the all-zero CefTime.
    CefTime time = Make(2024, 5, 6);
    c.set(time);
    EXPECT_EQ(c.expected, time);
    EXPECT_EQ(c.expected.IsValid(), time.IsValid());
    EXPECT_EQ(c.expected.GetMilliseconds(), time.GetMilliseconds());
  }
  // The clamped ends still convert both ways.
  EXPECT_EQ(-62135596800, static_cast<int64_t>(first.GetTimeT()));
  EXPECT_EQ(1, CefTime(static_cast<time_t>(kMin)).day_of_week);  // 0001-01-01 was a Monday
}

TEST(CefTimeTest, NowIsNearTheSystemClock) {
  CefTime now;
  now.Now();
  EXPECT_TRUE(now.IsValid());
  // The clocks are read one after the other, so a slow run may set them apart; up to 5 seconds
  // either way passes.
  EXPECT_LE(std::llabs(static_cast<long long>(now.GetTimeT() - std::time(nullptr))), 5);
}

}  // namespace
