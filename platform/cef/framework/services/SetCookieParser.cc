/*
 * Turns one Set-Cookie line into a cookie, given the URL that sent it and the current time. Parse
 * splits off the name-value pair, then walks the attributes between semicolons and gathers them
 * through TakeAttribute. Only after the last one does it settle domain, path, security and expiry,
 * since a later attribute can change the outcome. The cookie is built in a local, so the caller's
 * stays untouched on refusal.
 */
#include "framework/services/SetCookieParser.h"

#include <strings.h>

#include <cctype>
#include <limits>

#include "framework/services/CookieDate.h"

namespace cef_framework {

namespace {

// Far beyond any real header; refused whole rather than cut.
constexpr size_t kMaxLineLength = 8192;

// Strips spaces and tabs only. Text made of nothing else comes out empty.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "name=value" split at the first "=", both trimmed; `has_equals` tells
// whether there was one.
void SplitPair(const std::string& pair, std::string* name, std::string* value, bool* has_equals) {
  // Without a "=", find gives npos and substr(0, npos) takes the whole text as the name. That is
  // how bare flags such as Secure come through.
  const size_t equals = pair.find('=');
  *has_equals = equals != std::string::npos;
  *name = Trim(pair.substr(0, equals));
  *value = *has_equals ? Trim(pair.substr(equals + 1)) : std::string();
}

bool IsNamed(const std::string& name, const char* expected) {
  return strcasecmp(name.c_str(), expected) == 0;
}

}  // namespace

// What the attributes have said so far. The has_ flags tell an attribute that was absent or
// unusable from one that was given.
struct SetCookieParser::Attributes {
  bool has_max_age = false;
  int64_t max_age_expiry_ms = 0;
  bool has_expires = false;
  int64_t expires_ms = 0;
  bool has_domain = false;
  std::string domain;
  bool has_path = false;
  std::string path;
  bool secure = false;
  bool http_only = false;
};

bool SetCookieParser::Parse(const std::string& line, const CookieUrl& url, int64_t now_ms,
                            CanonicalCookie* cookie, std::string* error) {
  if (!url.valid) {
    *error = "not a URL with a host";
    return false;
  }
  if (line.size() > kMaxLineLength) {
    *error = "longer than 8192 bytes";
    return false;
  }
  const size_t semicolon = line.find(';');
  std::string name;
  std::string value;
  bool has_equals = false;
  // With no semicolon, npos makes this the whole line and the loop below does not run.
  SplitPair(line.substr(0, semicolon), &name, &value, &has_equals);
  if (!has_equals) {
    *error = "no '=' in the name-value pair";
    return false;
  }
  if (!CookieRules::CheckNameAndValue(name, value, error)) return false;

  Attributes attributes;
  size_t start = semicolon;
  while (start != std::string::npos) {
    const size_t next = line.find(';', start + 1);
    // For "a=b; Path=/x; Secure" the first pass has start 3 and next 12, so it takes 12 - 3 - 1 =
    // 8 characters from index 4: " Path=/x". The second pass finds no further semicolon and takes
    // the rest, " Secure".
    const std::string av = line.substr(start + 1, next == std::string::npos ? std::string::npos
                                                                            : next - start - 1);
    std::string av_name;
    std::string av_value;
    bool av_equals = false;
    SplitPair(av, &av_name, &av_value, &av_equals);
    TakeAttribute(av_name, av_value, now_ms, &attributes);
    start = next;
  }

  CanonicalCookie parsed;
  parsed.name = name;
  parsed.value = value;
  if (attributes.has_domain) {
    // A Domain that CanonicalDomain rejects refuses the whole cookie; there is no fallback to a
    // host-only one.
    if (!CookieRules::CanonicalDomain(attributes.domain, url.host, &parsed.domain, error))
      return false;
    parsed.host_only = false;
  } else {
    parsed.domain = url.host;
    parsed.host_only = true;
  }
  parsed.path = attributes.has_path ? attributes.path : CookieRules::DefaultPath(url.path);
  if (attributes.secure && !url.IsSecure()) {
    *error = "a secure cookie from a URL that is not secure";
    return false;
  }
  parsed.secure = attributes.secure;
  parsed.http_only = attributes.http_only;
  // Max-Age wins over Expires, wherever each stands.
  if (attributes.has_max_age) {
    parsed.persistent = true;
    parsed.expiry_ms = attributes.max_age_expiry_ms;
  } else if (attributes.has_expires) {
    parsed.persistent = true;
    parsed.expiry_ms = attributes.expires_ms;
  }
  parsed.creation_ms = now_ms;
  parsed.last_access_ms = now_ms;
  *cookie = parsed;
  return true;
}

void SetCookieParser::TakeAttribute(const std::string& name, const std::string& value,
                                    int64_t now_ms, Attributes* attributes) {
  // Unknown attributes and those with unusable values are ignored (RFC 6265 5.2).
  if (IsNamed(name, "expires")) {
    int64_t ms = 0;
    // An unreadable date leaves an earlier Expires in force.
    if (CookieDate::Parse(value, &ms)) {
      attributes->has_expires = true;
      attributes->expires_ms = ms;
    }
  } else if (IsNamed(name, "max-age")) {
    int64_t expiry = 0;
    if (ParseMaxAge(value, now_ms, &expiry)) {
      attributes->has_max_age = true;
      attributes->max_age_expiry_ms = expiry;
    }
  } else if (IsNamed(name, "domain")) {
    if (!value.empty()) {
      attributes->has_domain = true;
      attributes->domain = value;
    }
  } else if (IsNamed(name, "path")) {
    // A Path that is empty or lacks the leading "/" also cancels an earlier good one, so the
    // default path applies. An empty Domain, by contrast, leaves the earlier one standing.
    attributes->has_path = !value.empty() && value[0] == '/';
    attributes->path = value;
  } else if (IsNamed(name, "secure")) {
    attributes->secure = true;
  } else if (IsNamed(name, "httponly")) {
    attributes->http_only = true;
  }
}

// Accepts an optional "-" followed by digits only. Empty text, a lone "-" or any other character
// gives false and leaves `expiry_ms` alone. With now_ms 1000, "60" gives 1000 + 60 * 1000 = 61000.
bool SetCookieParser::ParseMaxAge(const std::string& value, int64_t now_ms, int64_t* expiry_ms) {
  if (value.empty()) return false;
  const bool negative = value[0] == '-';
  const size_t first_digit = negative ? 1 : 0;
  if (first_digit >= value.size()) return false;
  int64_t seconds = 0;
  // Past ~292 million years the count saturates; the cookie is then as good as permanent.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000 / 10;
  for (size_t i = first_digit; i < value.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(value[i]))) return false;
    // Once the limit is reached, further digits are checked but no longer added. From below kLimit
    // one more digit gives at most kLimit * 10 - 1, so the multiplication by 1000 below cannot
    // overflow.
    if (seconds < kLimit) seconds = seconds * 10 + (value[i] - '0');
  }
  if (negative || seconds == 0) {
    // Expired: the earliest time there is.
    *expiry_ms = std::numeric_limits<int64_t>::min();
    return true;
  }
  const int64_t delta_ms = seconds * 1000;
  *expiry_ms = now_ms > std::numeric_limits<int64_t>::max() - delta_ms
                   ? std::numeric_limits<int64_t>::max()
                   : now_ms + delta_ms;
  return true;
}

}  // namespace cef_framework
