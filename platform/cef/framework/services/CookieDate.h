// The cookie-date grammar of RFC 6265 5.1.1, as Expires attributes use it.
#pragma once

#include <cstdint>
#include <string>

namespace cef_framework {

class CookieDate {
 public:
  // Milliseconds since the epoch; false when `text` holds no valid date.
  static bool Parse(const std::string& text, int64_t* ms);

 private:
  struct Fields;

  static bool IsDelimiter(unsigned char c);
  // Leading digits, between `min` and `max` of them, followed by a non-digit
  // or the end; false otherwise.
  static bool LeadingNumber(const std::string& token, size_t min, size_t max, int* value,
                            size_t* used);
  static bool ParseTime(const std::string& token, Fields* fields);
  static bool ParseMonth(const std::string& token, Fields* fields);
  static void Take(const std::string& token, Fields* fields);
};

}  // namespace cef_framework
