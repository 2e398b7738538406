// Address parsing, over Poco's URI.
#include <algorithm>
#include <cctype>
#include <string>

#include "Poco/Exception.h"
#include "Poco/URI.h"
#include "include/cef_parser.h"

bool CefParseURL(const CefString& url, CefURLParts& parts) {
  Poco::URI uri;
  try {
    uri = Poco::URI(url.ToString());
  } catch (const Poco::Exception&) {
    return false;
  }
  if (uri.getScheme().empty() || uri.isRelative()) return false;
  std::string host = uri.getHost();
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string path = uri.getPath();
  if (path.empty() && !host.empty()) path = "/";
  const std::string& user_info = uri.getUserInfo();
  const size_t colon = user_info.find(':');
  std::string origin;
  if (!host.empty()) {
    origin = uri.getScheme() + "://" + host;
    if (uri.getSpecifiedPort() != 0) origin += ":" + std::to_string(uri.getSpecifiedPort());
    origin += "/";
  }
  parts.spec = uri.toString();
  parts.scheme = uri.getScheme();
  parts.username = user_info.substr(0, colon);
  parts.password = colon == std::string::npos ? std::string() : user_info.substr(colon + 1);
  parts.host = host;
  parts.port = uri.getSpecifiedPort() != 0 ? std::to_string(uri.getSpecifiedPort()) : std::string();
  parts.origin = origin;
  parts.path = path;
  parts.query = uri.getRawQuery();
  parts.fragment = uri.getFragment();
  return true;
}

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
