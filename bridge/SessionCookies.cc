/*
 * Writes one token under three cookie names for the same URL and domain, with path "/" and one
 * fixed expiry far in the future, so the cookies outlast the browser session.
 */
#include "SessionCookies.h"

namespace client {

namespace {

const char* const kSessionCookieNames[] = {"PHPSESSID", "JSESSIONID", "VELMO_YUNYING_ID"};

// 2300-04-11 00:00:00 UTC, with the day of the week the cookies have always carried.
CefTime SessionCookieExpiry() {
  // CefTime counts months from 1, so 4 is April.
  CefTime expires;
  expires.year = 2300;
  expires.month = 4;
  expires.day_of_week = 5;
  expires.day_of_month = 11;
  expires.hour = 0;
  expires.minute = 0;
  expires.second = 0;
  expires.millisecond = 0;
  return expires;
}

}  // namespace

void WriteSessionCookies(CefRefPtr<CefCookieManager> manager, const std::string& cookie_url,
                         const std::string& token, const std::string& domain,
                         CefRefPtr<CefSetCookieCallback> callback) {
  for (const char* name : kSessionCookieNames) {
    CefCookie cookie;
    cookie.name = name;
    cookie.value = token;
    cookie.domain = domain;
    cookie.path = "/";
    cookie.secure = false;
    cookie.httponly = false;
    // Without has_expires the expiry below would be ignored and the cookie would end with the
    // session.
    cookie.has_expires = true;
    cookie.expires = SessionCookieExpiry();
    manager->SetCookie(cookie_url, cookie, callback);
    manager->FlushStore(nullptr);
  }
}

}  // namespace client
