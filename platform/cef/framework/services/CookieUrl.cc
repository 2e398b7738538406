/*
 * Cuts a URL into the scheme, host and path used for matching cookies, without decoding or
 * normalising the path. Parse walks the text from left to right and leaves through an early return
 * at the first malformed part; `valid` and the other fields are set only at the end, so a failed
 * parse gives a default object. SplitHost checks host and port, and the port is then dropped.
 */
#include "framework/services/CookieUrl.h"

#include <algorithm>
#include <cctype>

namespace cef_framework {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsSchemeChar(unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }

// Letters, digits and the few marks host names and addresses use.
bool IsHostChar(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == ':' || c == '[' || c == ']' ||
         c >= 0x80;
}

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Splits "host[:port]" and checks both; false when malformed.
bool SplitHost(const std::string& authority, std::string* host) {
  std::string port;
  if (!authority.empty() && authority[0] == '[') {
    // An IPv6 host holds colons itself, so the port is looked for only behind the bracket:
    // "[::1]:80" gives "[::1]" and "80".
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    *host = authority.substr(0, close + 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
    if (!rest.empty()) port = rest.substr(1);
  } else {
    const size_t colon = authority.find(':');
    *host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  // all_of is true for empty text, so "host" and "host:" both pass.
  if (!AllDigits(port) || port.size() > 5) return false;
  if (!host->empty() && host->back() == '.') host->pop_back();
  // Tested after the dot is removed, so an authority of just "." is refused too.
  if (host->empty()) return false;
  return std::all_of(host->begin(), host->end(), [](unsigned char c) { return IsHostChar(c); });
}

}  // namespace

CookieUrl CookieUrl::Parse(const std::string& url) {
  CookieUrl parsed;
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return parsed;
  if (!std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon),
                   [](unsigned char c) { return IsSchemeChar(c); }))
    return parsed;
  if (url.compare(colon + 1, 2, "//") != 0) return parsed;

  const size_t authority_start = colon + 3;
  const size_t authority_end = url.find_first_of("/?#", authority_start);
  std::string authority = url.substr(authority_start, authority_end == std::string::npos
                                                          ? std::string::npos
                                                          : authority_end - authority_start);
  // Cuts off user information, which may hold a colon that SplitHost would take for the port's.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  std::string host;
  if (!SplitHost(authority, &host)) return parsed;

  std::string path;
  // A "?" or "#" directly after the host means no path; it becomes "/" below.
  if (authority_end != std::string::npos && url[authority_end] == '/') {
    const size_t path_end = url.find_first_of("?#", authority_end);
    path = url.substr(authority_end, path_end == std::string::npos ? std::string::npos
                                                                   : path_end - authority_end);
  }
  parsed.valid = true;
  parsed.scheme = Lower(url.substr(0, colon));
  parsed.host = Lower(host);
  parsed.path = path.empty() ? "/" : path;
  return parsed;
}

}  // namespace cef_framework
