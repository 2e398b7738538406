// Address parsing, over Poco's URI; it needs no framework state.
#include <algorithm>
#include <cctype>
#include <string>

#include "Poco/Exception.h"
#include "Poco/URI.h"
#include "include/cef_parser.h"

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Poco fills in or drops the scheme's well-known port: only the port the
// address writes counts.
std::string WrittenPort(const std::string& text) {
  const std::string::size_type begin = text.find("//");
  if (begin == std::string::npos) return std::string();
  const std::string authority =
      text.substr(begin + 2, text.find_first_of("/?#", begin + 2) - begin - 2);
  const std::string::size_type colon = authority.rfind(':');
  const std::string::size_type bracket = authority.rfind(']');
  // The last colon marks a port only outside IPv6 brackets, with text after it and no @ later on.
  // So "[::1]" has no port, "[::1]:8080" has 8080, and in "user:pw@host" the colon belongs to the
  // user info.
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket) ||
      colon + 1 >= authority.size() || authority.find('@', colon) != std::string::npos) {
    return std::string();
  }
  return authority.substr(colon + 1);
}

}  // namespace

// Fills a local and assigns it at the end, so parts stays untouched when false is returned. An
// address without a scheme is refused.
bool CefParseURL(const CefString& url, CefURLParts& parts) {
  const std::string text = url.ToString();
  Poco::URI uri;
  try {
    uri = Poco::URI(text);
  } catch (const Poco::Exception&) {
    return false;
  }
  if (uri.getScheme().empty() || uri.isRelative()) return false;
  const std::string host = Lower(uri.getHost());
  std::string path = uri.getPath();
  if (path.empty() && !host.empty()) path = "/";
  const std::string port = WrittenPort(text);
  const std::string& user_info = uri.getUserInfo();
  const std::string::size_type colon = user_info.find(':');
  CefURLParts out;
  out.spec = uri.toString();
  out.scheme = uri.getScheme();
  // Splits at the first colon: "u:p:q" gives user "u" and password "p:q". With no colon, substr
  // takes the whole text as the user name.
  out.username = user_info.substr(0, colon);
  if (colon != std::string::npos) out.password = user_info.substr(colon + 1);
  out.host = host;
  out.port = port;
  if (!host.empty()) out.origin = uri.getScheme() + "://" + host + (port.empty() ? "" : ":" + port) + "/";
  out.path = path;
  // The raw form keeps percent escapes, so an escaped ampersand is not mistaken for a separator;
  // getPath above returns decoded text.
  out.query = uri.getRawQuery();
  out.fragment = uri.getFragment();
  parts = out;
  return true;
}

// Expects the extension without its dot: "PNG" gives image/png, but ".png" matches nothing.
// Unknown extensions give an empty string.
CefString CefGetMimeType(const CefString& extension) {
  static const struct {
    const char* extension;
    const char* mime_type;
  } kTypes[] = {{"html", "text/html"},       {"htm", "text/html"},   {"js", "text/javascript"},
                {"css", "text/css"},         {"png", "image/png"},   {"jpg", "image/jpeg"},
                {"jpeg", "image/jpeg"},      {"gif", "image/gif"},   {"svg", "image/svg+xml"},
                {"json", "application/json"}, {"txt", "text/plain"}, {"xml", "text/xml"},
                {"pdf", "application/pdf"}};
  std::string wanted = extension.ToString();
  std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& type : kTypes) {
    if (wanted == type.extension) return type.mime_type;
  }
  return CefString();
}
