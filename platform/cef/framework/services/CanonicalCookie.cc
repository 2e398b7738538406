/*
 * Decides which URLs a cookie is sent to and which domains, names and values it may carry.
 * CookieRules holds the stateless string checks: CanonicalDomain builds on DomainMatch, and
 * DomainMatch on IsIpAddress. CanonicalCookie applies them to a stored cookie and converts it to
 * the CEF form. The checks that take `error` return false and describe the reason there, and leave
 * it untouched on success.
 */
#include "framework/services/CanonicalCookie.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace cef_framework {

namespace {

// What a browser accepts for one cookie's name and value together.
constexpr size_t kMaxNameAndValue = 4096;

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Bytes are taken as unsigned char so that UTF-8 bytes from 0x80 up do not turn negative and count
// as controls. Tab passes too.
bool HasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

}  // namespace

bool CanonicalCookie::SameKey(const CanonicalCookie& other) const {
  return name == other.name && domain == other.domain && path == other.path;
}

// Expiry is not looked at here, so a caller that cares tests IsExpired as well.
bool CanonicalCookie::MatchesUrl(const CookieUrl& url, bool ignore_secure) const {
  if (!url.valid) return false;
  if (secure && !ignore_secure && !url.IsSecure()) return false;
  const bool host_matches =
      host_only ? url.host == domain : CookieRules::DomainMatch(url.host, domain);
  return host_matches && CookieRules::PathMatch(url.path, path);
}

CefCookie CanonicalCookie::ToCefCookie() const {
  CefCookie cookie;
  cookie.name = name;
  cookie.value = value;
  cookie.domain = host_only ? domain : "." + domain;
  cookie.path = path;
  cookie.secure = secure;
  cookie.httponly = http_only;
  cookie.creation = TimeOf(creation_ms);
  cookie.last_access = TimeOf(last_access_ms);
  cookie.has_expires = persistent;
  if (persistent) cookie.expires = TimeOf(expiry_ms);
  return cookie;
}

int64_t CanonicalCookie::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

CefTime CanonicalCookie::TimeOf(int64_t ms) {
  CefTime time;
  time.SetMilliseconds(ms);
  return time;
}

bool CookieRules::IsIpAddress(const std::string& host) {
  // A bracket starts an IPv6 literal; the inet_pton call below knows IPv4 only.
  if (!host.empty() && host[0] == '[') return true;
  in_addr address;
  return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool CookieRules::DomainMatch(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  return !domain.empty() && !IsIpAddress(host) && EndsWith(host, "." + domain);
}

bool CookieRules::PathMatch(const std::string& request_path, const std::string& cookie_path) {
  if (request_path == cookie_path) return true;
  if (request_path.compare(0, cookie_path.size(), cookie_path) != 0) return false;
  // A common prefix is not enough: "/docs" covers "/docs/a" but not "/docsify". A cookie path that
  // ends in '/' already stops at a boundary.
  return (!cookie_path.empty() && cookie_path.back() == '/') ||
         (request_path.size() > cookie_path.size() && request_path[cookie_path.size()] == '/');
}

std::string CookieRules::DefaultPath(const std::string& url_path) {
  if (url_path.empty() || url_path[0] != '/') return "/";
  const size_t last = url_path.rfind('/');
  // "/a/b" and "/a/" both give "/a", while "/a" gives "/".
  return last == 0 ? std::string("/") : url_path.substr(0, last);
}

bool CookieRules::CanonicalDomain(const std::string& attribute, const std::string& host,
                                  std::string* domain, std::string* error) {
  std::string canonical = attribute;
  // One leading dot goes here and one trailing dot below, so ".Example.COM." becomes
  // "example.com". An attribute of just "." ends up empty and is refused.
  if (!canonical.empty() && canonical[0] == '.') canonical.erase(0, 1);
  std::transform(canonical.begin(), canonical.end(), canonical.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!canonical.empty() && canonical.back() == '.') canonical.pop_back();
  if (canonical.empty()) {
    *error = "empty domain";
    return false;
  }
  if (!DomainMatch(host, canonical)) {
    *error = "domain " + attribute + " does not match the host " + host;
    return false;
  }
  // Without a list of public suffixes, a bare top-level name is refused
  // unless it is the host itself.
  if (canonical != host && canonical.find('.') == std::string::npos) {
    *error = "domain " + attribute + " is a top-level name";
    return false;
  }
  *domain = canonical;
  return true;
}

bool CookieRules::CheckNameAndValue(const std::string& name, const std::string& value,
                                    std::string* error) {
  // Sizes count bytes, and a total of exactly 4096 passes. A value may contain '=' because the
  // name ends at the first one.
  if (name.empty()) {
    *error = "empty name";
  } else if (name.size() + value.size() > kMaxNameAndValue) {
    *error = "name and value longer than 4096 bytes";
  } else if (HasControl(name) || HasControl(value)) {
    *error = "control character in the name or value";
  } else if (name.find_first_of(";=") != std::string::npos || value.find(';') != std::string::npos) {
    *error = "';' or '=' in the name, or ';' in the value";
  } else {
    return true;
  }
  return false;
}

}  // namespace cef_framework
