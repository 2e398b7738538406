// The DRM test page's query: registers a content-decryption-module folder
// with the framework and answers with its outcome.
#pragma once

#include <set>

#include "include/wrapper/cef_message_router.h"

namespace client {
namespace drm_test {

// Inserts one new handler; the caller owns it.
void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);

}  // namespace drm_test
}  // namespace client
