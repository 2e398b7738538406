// The log line of one request: its method, path and the cookies it carries.
#ifndef TOOLS_DEMO_ROOM_COOKIE_LOG_H_
#define TOOLS_DEMO_ROOM_COOKIE_LOG_H_

#include <string>
#include <utility>
#include <vector>

namespace demo_room {

using Cookies = std::vector<std::pair<std::string, std::string>>;

// "GET /path cookies: a=1 PHPSESSID ...": the session cookies (PHPSESSID,
// JSESSIONID, VELMO_YUNYING_ID) by name only, since their value is the
// session token; "cookies: none" without cookies.
std::string CookieLogLine(const std::string& method, const std::string& path,
                          const Cookies& cookies);

bool IsSessionCookie(const std::string& name);

}  // namespace demo_room

#endif  // TOOLS_DEMO_ROOM_COOKIE_LOG_H_
