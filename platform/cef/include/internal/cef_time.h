// A calendar time in UTC, with conversions to and from seconds since the
// epoch. Conversions use 64-bit arithmetic, so far dates (year 2300) work.
// Times come from pages, cookie files and servers: whatever they are, the
// setters clamp them to the years a CefTime holds (1 to 9999).
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>

struct CefTime {
  CefTime() = default;
  explicit CefTime(time_t seconds) { SetTimeT(seconds); }

  // Four digits, e.g. 2024.
  int year = 0;
  // 1 = January.
  int month = 0;
  // 0 = Sunday; ignored when converting from fields.
  int day_of_week = 0;
  // 1 to 31.
  int day_of_month = 0;
  int hour = 0;
  int minute = 0;
  // 0 to 60 (a leap second counts as 59).
  int second = 0;
  int millisecond = 0;

  // True when the fields form a date (the default, all-zero time does not).
  bool IsValid() const;

  void SetTimeT(time_t seconds);
  // 0 when the fields do not form a date.
  time_t GetTimeT() const;

  // Seconds since the epoch with a millisecond fraction; NaN gives the
  // all-zero time, which forms no date.
  void SetDoubleT(double seconds);
  // 0 when the fields do not form a date.
  double GetDoubleT() const;

  // Milliseconds since the epoch; 0 when the fields do not form a date.
  int64_t GetMilliseconds() const;
  void SetMilliseconds(int64_t milliseconds);

  // The current time.
  void Now();
  // this minus `other`, in milliseconds.
  int64_t Delta(const CefTime& other) const { return GetMilliseconds() - other.GetMilliseconds(); }

  friend bool operator==(const CefTime& a, const CefTime& b) {
    return a.year == b.year && a.month == b.month && a.day_of_month == b.day_of_month &&
           a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
           a.millisecond == b.millisecond;
  }
  friend bool operator!=(const CefTime& a, const CefTime& b) { return !(a == b); }
};

// Header-only, so both the wrapper and the framework have the same code
// without either calling the other.
namespace cef_time_detail {

// Days since 1970-01-01 for a proleptic Gregorian date (H. Hinnant's method).
inline int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

inline int DaysInMonth(int64_t year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// 0001-01-01 00:00:00.000 and 9999-12-31 23:59:59.999 UTC.
constexpr int64_t kFirstMilliseconds = -62135596800000;
constexpr int64_t kLastMilliseconds = 253402300799999;

template <typename T>
T Clamp(T value, T low, T high) {
  return value < low ? low : value > high ? high : value;
}

}  // namespace cef_time_detail

inline bool CefTime::IsValid() const {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day_of_month < 1 || day_of_month > cef_time_detail::DaysInMonth(year, month)) return false;
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60 &&
         millisecond >= 0 && millisecond <= 999;
}

inline int64_t CefTime::GetMilliseconds() const {
  if (!IsValid()) return 0;
  const int64_t days = cef_time_detail::DaysFromCivil(year, month, day_of_month);
  const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + (second == 60 ? 59 : second);
  return seconds * 1000 + millisecond;
}

inline void CefTime::SetMilliseconds(int64_t milliseconds) {
  milliseconds = cef_time_detail::Clamp(milliseconds, cef_time_detail::kFirstMilliseconds,
                                        cef_time_detail::kLastMilliseconds);
  const int64_t seconds = cef_time_detail::FloorDiv(milliseconds, 1000);
  const int64_t days = cef_time_detail::FloorDiv(seconds, 86400);
  const int64_t in_day = seconds - days * 86400;
  int64_t y = 0;
  cef_time_detail::CivilFromDays(days, y, month, day_of_month);
  year = static_cast<int>(y);
  hour = static_cast<int>(in_day / 3600);
  minute = static_cast<int>(in_day % 3600 / 60);
  second = static_cast<int>(in_day % 60);
  millisecond = static_cast<int>(milliseconds - seconds * 1000);
  // 1970-01-01 was a Thursday.
  day_of_week = static_cast<int>((days % 7 + 7 + 4) % 7);
}

inline void CefTime::SetTimeT(time_t seconds) {
  // Clamped before the product, which would overflow for far seconds.
  const int64_t clamped = cef_time_detail::Clamp<int64_t>(
      seconds, cef_time_detail::FloorDiv(cef_time_detail::kFirstMilliseconds, 1000),
      cef_time_detail::FloorDiv(cef_time_detail::kLastMilliseconds, 1000));
  SetMilliseconds(clamped * 1000);
}

inline time_t CefTime::GetTimeT() const {
  return static_cast<time_t>(cef_time_detail::FloorDiv(GetMilliseconds(), 1000));
}

inline void CefTime::SetDoubleT(double seconds) {
  if (std::isnan(seconds)) {
    *this = CefTime();
    return;
  }
  // Clamped as a double: converting one past int64's range is undefined.
  const double ms = cef_time_detail::Clamp(seconds * 1000.0,
                                           static_cast<double>(cef_time_detail::kFirstMilliseconds),
                                           static_cast<double>(cef_time_detail::kLastMilliseconds));
  SetMilliseconds(static_cast<int64_t>(ms < 0 ? ms - 0.5 : ms + 0.5));
}

inline double CefTime::GetDoubleT() const { return static_cast<double>(GetMilliseconds()) / 1000.0; }

inline void CefTime::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  SetMilliseconds(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}
