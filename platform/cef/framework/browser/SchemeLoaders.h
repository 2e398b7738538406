// The built-in scheme loaders behind PageLoader.
#pragma once

#include "framework/browser/LoadRequest.h"

namespace Poco {
class URI;
}

namespace cef_framework {

LoadResult LoadAboutUrl(const LoadRequest& request, const Poco::URI& uri);
LoadResult LoadFileUrl(const LoadRequest& request, const Poco::URI& uri);
// http and https, following redirects.
LoadResult LoadHttpUrl(const LoadRequest& request, const Poco::URI& uri);

}  // namespace cef_framework
