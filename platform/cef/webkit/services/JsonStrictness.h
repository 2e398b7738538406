// What jsoncpp's strict mode still lets through but RFC 8259 forbids:
// numbers such as "01", "1." or "-", and raw control characters inside
// strings. Run over text jsoncpp accepted.
#pragma once

#include <string>

namespace cef_webkit {

class JsonStrictness {
 public:
  // Empty when `text` is fine, else "what at line L, column C".
  static std::string Check(const std::string& text);

 private:
  static bool IsNumber(const std::string& token);
};

}  // namespace cef_webkit
