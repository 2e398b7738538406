// Set-Cookie header values to cookies (RFC 6265 5.2 and 5.3).
#pragma once

#include <cstdint>
#include <string>

#include "framework/services/CanonicalCookie.h"
#include "framework/services/CookieUrl.h"

namespace cef_framework {

class SetCookieParser {
 public:
  // The cookie that `line` from `url` sets at `now_ms` (it may come out
  // already expired: that deletes). False with `error` set when refused.
  static bool Parse(const std::string& line, const CookieUrl& url, int64_t now_ms,
                    CanonicalCookie* cookie, std::string* error);

 private:
  struct Attributes;

  static void TakeAttribute(const std::string& name, const std::string& value, int64_t now_ms,
                            Attributes* attributes);
  static bool ParseMaxAge(const std::string& value, int64_t now_ms, int64_t* expiry_ms);
};

}  // namespace cef_framework
