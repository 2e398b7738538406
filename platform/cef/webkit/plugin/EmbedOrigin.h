// The origin the plug-in policy is told for the page an embed is in.
#pragma once

#include <string>

namespace cef_webkit {

class EmbedOrigin {
 public:
  // "scheme://host[:port]/" of an address, "file:///" for files; empty for
  // addresses of no origin (about:, data:) and for no address.
  static std::string Of(const char* url);
};

}  // namespace cef_webkit
