// The three session cookies of a room launch.
#pragma once

#include <string>

#include "include/cef_cookie.h"

namespace client {

// Sets "PHPSESSID", "JSESSIONID" and "VELMO_YUNYING_ID" to `token` for
// `cookie_url`, flushing the store after each; `callback` hears each write.
void WriteSessionCookies(CefRefPtr<CefCookieManager> manager, const std::string& cookie_url,
                         const std::string& token, const std::string& domain,
                         CefRefPtr<CefSetCookieCallback> callback);

}  // namespace client
