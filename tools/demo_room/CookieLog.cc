/*
 * Builds a request's log line by appending the cookies in the order given and leaving out the
 * value of those that IsSessionCookie names.
 */
#include "CookieLog.h"

namespace demo_room {

bool IsSessionCookie(const std::string& name) {
  static const char* const kSessionCookies[] = {"PHPSESSID", "JSESSIONID", "VELMO_YUNYING_ID"};
  for (const char* session : kSessionCookies) {
    // Compares the whole name, case included.
    if (name == session) return true;
  }
  return false;
}

std::string CookieLogLine(const std::string& method, const std::string& path,
                          const Cookies& cookies) {
  std::string line = method + " " + path + " cookies:";
  if (cookies.empty()) return line + " none";
  for (const auto& cookie : cookies) {
    line += " " + cookie.first;
    if (!IsSessionCookie(cookie.first)) line += "=" + cookie.second;
  }
  return line;
}

}  // namespace demo_room
