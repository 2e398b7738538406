// The framework's rules for a cookie set through the manager, checked before
// the engine sees it: the engine itself takes what the contract refuses (a
// 100 KB value, a line feed in a value, a domain of another site). Any
// thread.
#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <vector>

#include "include/cef_cookie.h"

namespace cef_webkit {

struct SoupCookieFree {
  void operator()(SoupCookie* cookie) const { soup_cookie_free(cookie); }
};
using SoupCookiePtr = std::unique_ptr<SoupCookie, SoupCookieFree>;

class CookieCheck {
 public:
  // What a browser accepts for one cookie's name and value together.
  static constexpr size_t kMaxNameAndValue = 4096;

  // The engine's cookie for `cookie` set from `url`, or null with `error`
  // saying why (never with the value). `schemes` are those cookies are kept
  // for, lower case.
  static SoupCookiePtr ToEngineCookie(const std::string& url, const CefCookie& cookie,
                                      const std::vector<std::string>& schemes,
                                      std::string* error);

  // The name as a log line may show it: short, no control characters.
  static std::string Printable(const std::string& name);
  // "scheme://host" of `url` for a log line, "" when it has no host.
  static std::string Origin(const std::string& url);

 private:
  static bool CheckNameAndValue(const std::string& name, const std::string& value,
                                std::string* error);
  // The engine's domain: the host for a host-only cookie, ".domain" else.
  static bool EngineDomain(const std::string& domain, const std::string& host,
                           std::string* engine_domain, std::string* error);
  static bool IsIpAddress(const std::string& host);
  // RFC 6265's default path of a request path.
  static std::string DefaultPath(const std::string& url_path);
};

}  // namespace cef_webkit
