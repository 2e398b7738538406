// Resolves a request to a response body by its scheme. Runs on the IO thread
// and blocks there. Request and resource handlers and scheme handler
// factories are to go in front of the scheme table.
#pragma once

#include "framework/browser/LoadRequest.h"

namespace cef_framework {

class PageLoader {
 public:
  static LoadResult Load(const LoadRequest& request);
  // "net::ERR_CONNECTION_REFUSED" and the like.
  static std::string ErrorText(cef_errorcode_t error);
};

}  // namespace cef_framework
