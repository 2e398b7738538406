// Address parsing, computed here: it needs no framework state.
#include <Poco/Exception.h>
#include <Poco/URI.h>

#include "include/cef_parser.h"

bool CefParseURL(const CefString& url, CefURLParts& parts) {
  const std::string text = url.ToString();
  Poco::URI uri;
  try {
    uri = Poco::URI(text);
  } catch (const Poco::Exception&) {
    return false;
  }
  if (uri.getScheme().empty() || uri.isRelative()) return false;
  CefURLParts out;
  out.spec = text;
  out.scheme = uri.getScheme();
  const std::string user_info = uri.getUserInfo();
  const std::string::size_type colon = user_info.find(':');
  out.username = user_info.substr(0, colon);
  if (colon != std::string::npos) out.password = user_info.substr(colon + 1);
  out.host = uri.getHost();
  // Poco fills in or drops the scheme's well-known port: only the port the
  // address writes counts.
  const std::string::size_type begin = text.find("//");
  const std::string authority =
      begin == std::string::npos
          ? std::string()
          : text.substr(begin + 2, text.find_first_of("/?#", begin + 2) - begin - 2);
  const std::string::size_type port_colon = authority.rfind(':');
  const std::string::size_type bracket = authority.rfind(']');
  if (port_colon != std::string::npos && (bracket == std::string::npos || port_colon > bracket) &&
      port_colon + 1 < authority.size() && authority.find('@', port_colon) == std::string::npos) {
    out.port = authority.substr(port_colon + 1);
  }
  const std::string port = out.port.ToString();
  out.origin = uri.getScheme() + "://" + uri.getHost() + (port.empty() ? "" : ":" + port) + "/";
  out.path = uri.getPath();
  out.query = uri.getRawQuery();
  out.fragment = uri.getFragment();
  parts = out;
  return true;
}
