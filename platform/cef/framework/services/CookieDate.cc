/*
 * Reads a cookie's date text by splitting it at delimiters and offering each token to Take, which
 * gives it to the first unfilled field it fits: time, day, month, then year. Tokens that fit
 * nothing, such as weekday names or "GMT", are dropped. Parse then needs all four fields, widens
 * short years and checks the ranges before it writes the result.
 */
#include "framework/services/CookieDate.h"

#include <cctype>
#include <strings.h>

#include "include/internal/cef_time.h"

namespace cef_framework {

struct CookieDate::Fields {
  bool found_time = false;
  bool found_day = false;
  bool found_month = false;
  bool found_year = false;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int day = 0;
  int month = 0;
  int year = 0;
};

bool CookieDate::Parse(const std::string& text, int64_t* ms) {
  Fields fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !IsDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) Take(text.substr(start, i - start), &fields);
  }
  if (!fields.found_time || !fields.found_day || !fields.found_month || !fields.found_year)
    return false;
  // 94 becomes 1994 and 21 becomes 2021; the two steps cannot both apply, as the first yields 1970
  // or more. A three-digit year stays as it is and falls to the 1601 limit.
  if (fields.year >= 70 && fields.year <= 99) fields.year += 1900;
  if (fields.year >= 0 && fields.year <= 69) fields.year += 2000;
  if (fields.year < 1601 || fields.hour > 23 || fields.minute > 59 || fields.second > 59)
    return false;

  CefTime time;
  time.year = fields.year;
  time.month = fields.month;
  time.day_of_month = fields.day;
  time.hour = fields.hour;
  time.minute = fields.minute;
  time.second = fields.second;
  // Also refuses days the month does not have (31 April).
  if (!time.IsValid()) return false;
  *ms = time.GetMilliseconds();
  return true;
}

// The colon, 0x3a, is left out so that "10:18:14" stays one token.
bool CookieDate::IsDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) ||
         (c >= 0x5b && c <= 0x60) || (c >= 0x7b && c <= 0x7e);
}

bool CookieDate::LeadingNumber(const std::string& token, size_t min, size_t max, int* value,
                               size_t* used) {
  size_t digits = 0;
  int number = 0;
  while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) {
    // A digit beyond `max` fails the token instead of cutting it, so "2021" is never taken as day
    // 20. It also keeps `number` far below overflow.
    if (digits == max) return false;
    number = number * 10 + (token[digits] - '0');
    ++digits;
  }
  if (digits < min) return false;
  *value = number;
  *used = digits;
  return true;
}

bool CookieDate::ParseTime(const std::string& token, Fields* fields) {
  int parts[3];
  size_t offset = 0;
  for (int k = 0; k < 3; ++k) {
    size_t used = 0;
    if (!LeadingNumber(token.substr(offset), 1, 2, &parts[k], &used)) return false;
    offset += used;
    if (k < 2) {
      if (offset >= token.size() || token[offset] != ':') return false;
      ++offset;
    }
  }
  // Written only once all three parts are read, so a failed try leaves the fields alone. Non-digit
  // text after the seconds is ignored.
  fields->hour = parts[0];
  fields->minute = parts[1];
  fields->second = parts[2];
  return true;
}

bool CookieDate::ParseMonth(const std::string& token, Fields* fields) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3) return false;
  for (int m = 0; m < 12; ++m) {
    // Only three letters count, in either case: "June" and "JUN" both give 6.
    if (strncasecmp(token.c_str(), kMonths[m], 3) == 0) {
      fields->month = m + 1;
      return true;
    }
  }
  return false;
}

// The order of the branches matters: in "09 Jun 21" the 09 fails as a time and becomes the day,
// which leaves 21 for the year.
void CookieDate::Take(const std::string& token, Fields* fields) {
  int number = 0;
  size_t used = 0;
  if (!fields->found_time && ParseTime(token, fields)) {
    fields->found_time = true;
  } else if (!fields->found_day && LeadingNumber(token, 1, 2, &number, &used)) {
    fields->found_day = true;
    fields->day = number;
  } else if (!fields->found_month && ParseMonth(token, fields)) {
    fields->found_month = true;
  } else if (!fields->found_year && LeadingNumber(token, 2, 4, &number, &used)) {
    fields->found_year = true;
    fields->year = number;
  }
}

}  // namespace cef_framework
