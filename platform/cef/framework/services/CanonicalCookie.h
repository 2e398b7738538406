// A cookie as the store keeps it, and the matching rules of RFC 6265.
#pragma once

#include <cstdint>
#include <string>

#include "framework/services/CookieUrl.h"
#include "include/cef_cookie.h"

namespace cef_framework {

struct CanonicalCookie {
  std::string name;
  std::string value;
  // Lower case, no leading dot: the host itself for a host-only cookie.
  std::string domain;
  std::string path;
  bool host_only = true;
  bool secure = false;
  bool http_only = false;
  // Session cookies have no expiry and are never saved.
  bool persistent = false;
  // Milliseconds since the epoch.
  int64_t expiry_ms = 0;
  int64_t creation_ms = 0;
  int64_t last_access_ms = 0;

  bool IsExpired(int64_t now_ms) const { return persistent && expiry_ms <= now_ms; }
  // Name, domain and path: a cookie with the same key replaces this one.
  bool SameKey(const CanonicalCookie& other) const;
  // Sent to `url`: host, path and (unless `ignore_secure`) the secure flag.
  bool MatchesUrl(const CookieUrl& url, bool ignore_secure) const;
  // Domain cookies show their domain with a leading dot.
  CefCookie ToCefCookie() const;

  static int64_t NowMs();
  static CefTime TimeOf(int64_t ms);
};

class CookieRules {
 public:
  static bool IsIpAddress(const std::string& host);
  // RFC 6265 5.1.3.
  static bool DomainMatch(const std::string& host, const std::string& domain);
  // RFC 6265 5.1.4.
  static bool PathMatch(const std::string& request_path, const std::string& cookie_path);
  static std::string DefaultPath(const std::string& url_path);
  // The stored domain of a Domain attribute (or CefCookie::domain) set from
  // `host`; false with `error` set when it may not be used there.
  static bool CanonicalDomain(const std::string& attribute, const std::string& host,
                              std::string* domain, std::string* error);
  // False with `error` set for names and values a header cannot carry.
  static bool CheckNameAndValue(const std::string& name, const std::string& value,
                                std::string* error);
};

}  // namespace cef_framework
