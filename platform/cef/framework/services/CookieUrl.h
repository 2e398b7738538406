// The parts of a URL that cookies care about.
#pragma once

#include <string>

namespace cef_framework {

struct CookieUrl {
  // False when the text is no URL with a host.
  bool valid = false;
  // Lower case.
  std::string scheme;
  // Lower case, without a trailing dot; IPv6 addresses keep their brackets.
  std::string host;
  // From the first "/" to the query or fragment; "/" when empty.
  std::string path;

  bool IsSecure() const { return scheme == "https" || scheme == "wss"; }

  static CookieUrl Parse(const std::string& url);
};

}  // namespace cef_framework
