/*
 * Turns a cookie and the URL it is set from into a libsoup cookie, or into a reason for refusing
 * it. ToEngineCookie checks the URL, scheme, name and value, domain, path, secure flag and expiry
 * in that order, stops at the first failure and builds the cookie only after the last check.
 * Printable and Origin shorten text for log lines. Nothing is shared between calls.
 */
#include "services/CookieCheck.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>

namespace cef_webkit {

namespace {

// Tab is allowed. Bytes are compared as unsigned, since UTF-8 bytes from 0x80 up could otherwise
// be negative and count as below 0x20.
bool HasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first, because the subtraction below would wrap round for a suffix longer
  // than the text.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

}  // namespace

SoupCookiePtr CookieCheck::ToEngineCookie(const std::string& url, const CefCookie& cookie,
                                          const std::vector<std::string>& schemes,
                                          std::string* error) {
  std::unique_ptr<GUri, UriUnref> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
  // Null for a URL that does not parse and for one without a host, such as "data:text/plain,x".
  const char* raw_host = uri ? g_uri_get_host(uri.get()) : nullptr;
  if (!raw_host || !*raw_host) {
    *error = "not a URL with a host";
    return nullptr;
  }
  const std::string scheme = Lower(g_uri_get_scheme(uri.get()));
  std::string host = Lower(raw_host);
  // "example.com." and "example.com" are the same host, and EngineDomain strips the dot from the
  // domain likewise. A lone "." is left as it is.
  if (host.size() > 1 && host.back() == '.') host.pop_back();
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
    *error = "cookies are not kept for " + scheme;
    return nullptr;
  }

  const std::string name = cookie.name.ToString();
  const std::string value = cookie.value.ToString();
  if (!CheckNameAndValue(name, value, error)) return nullptr;
  std::string domain;
  if (!EngineDomain(cookie.domain.ToString(), host, &domain, error)) return nullptr;
  std::string path = cookie.path.ToString();
  if (!path.empty() && path[0] != '/') {
    *error = "a path without a leading '/'";
    return nullptr;
  }
  // Only an empty path gets the default; a given one was checked for its leading '/' above.
  if (path.empty()) path = DefaultPath(g_uri_get_path(uri.get()));
  if (cookie.secure && scheme != "https" && scheme != "wss") {
    *error = "a secure cookie for a URL that is not secure";
    return nullptr;
  }
  if (cookie.has_expires && !cookie.expires.IsValid()) {
    *error = "an expiry that is no valid time";
    return nullptr;
  }

  // A max age of -1 makes a session cookie, which it stays unless an expiry is set below.
  SoupCookiePtr made(soup_cookie_new(name.c_str(), value.c_str(), domain.c_str(), path.c_str(), -1));
  soup_cookie_set_secure(made.get(), cookie.secure != 0);
  soup_cookie_set_http_only(made.get(), cookie.httponly != 0);
  // As the framework always did: sent with every request to the host.
  soup_cookie_set_same_site_policy(made.get(), SOUP_SAME_SITE_POLICY_NONE);
  if (cookie.has_expires) {
    GDateTime* expires = g_date_time_new_from_unix_utc(cookie.expires.GetTimeT());
    soup_cookie_set_expires(made.get(), expires);
    // The cookie keeps its own hold on the time, so this reference can go.
    g_date_time_unref(expires);
  }
  return made;
}

std::string CookieCheck::Printable(const std::string& name) {
  constexpr size_t kLongest = 64;
  std::string shown = name.substr(0, kLongest);
  for (char& c : shown) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  // A name of 70 bytes is shown as its first 64 followed by "...".
  return name.size() > kLongest ? shown + "..." : shown;
}

std::string CookieCheck::Origin(const std::string& url) {
  std::unique_ptr<GUri, UriUnref> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  if (!host || !*host) return std::string();
  return Printable(g_uri_get_scheme(uri.get()) + std::string("://") + host);
}

// The limit counts both texts together: 4096 bytes pass, 4097 do not. '=' is refused in the name
// only, because the first one separates name from value.
bool CookieCheck::CheckNameAndValue(const std::string& name, const std::string& value,
                                    std::string* error) {
  if (name.empty()) {
    *error = "empty name";
  } else if (name.size() + value.size() > kMaxNameAndValue) {
    *error = "name and value longer than " + std::to_string(kMaxNameAndValue) + " bytes";
  } else if (HasControl(name) || HasControl(value)) {
    *error = "control character in the name or value";
  } else if (name.find_first_of(";=") != std::string::npos || value.find(';') != std::string::npos) {
    *error = "';' or '=' in the name, or ';' in the value";
  } else {
    return true;
  }
  return false;
}

bool CookieCheck::EngineDomain(const std::string& domain, const std::string& host,
                               std::string* engine_domain, std::string* error) {
  // An empty domain is host-only.
  if (domain.empty()) {
    *engine_domain = host;
    return true;
  }
  std::string canonical = Lower(domain);
  // One leading dot makes no difference. A domain of "." is empty after this and is refused below.
  if (canonical[0] == '.') canonical.erase(0, 1);
  if (!canonical.empty() && canonical.back() == '.') canonical.pop_back();
  if (canonical.empty()) {
    *error = "empty domain";
    return false;
  }
  // Comes before the public suffix test, so a host without a dot can name itself: "localhost"
  // gives ".localhost".
  if (canonical == host) {
    // An address has no sub-domains: its cookies are host-only.
    *engine_domain = IsIpAddress(host) ? host : "." + host;
    return true;
  }
  if (IsIpAddress(host) || !EndsWith(host, "." + canonical)) {
    *error = "domain " + CookieCheck::Printable(domain) + " does not match the host " + host;
    return false;
  }
  // A public suffix ("com", "co.uk") would reach every site under it.
  if (canonical.find('.') == std::string::npos || soup_tld_domain_is_public_suffix(canonical.c_str())) {
    *error = "domain " + CookieCheck::Printable(domain) + " is a public suffix";
    return false;
  }
  *engine_domain = "." + canonical;
  return true;
}

bool CookieCheck::IsIpAddress(const std::string& host) {
  return g_hostname_is_ip_address(host.c_str());
}

std::string CookieCheck::DefaultPath(const std::string& url_path) {
  if (url_path.empty() || url_path[0] != '/') return "/";
  const size_t last = url_path.rfind('/');
  // Cuts at the last slash: "/a/b/c" gives "/a/b" and "/docs/" gives "/docs". For "/a" the only
  // slash is the first character, and cutting there would leave nothing, so it gives "/".
  return last == 0 ? std::string("/") : url_path.substr(0, last);
}

}  // namespace cef_webkit
