// The local server test page's queries: start, query and stop an HTTP and
// WebSocket server on 127.0.0.1 that serves the test pages and echoes
// WebSocket messages reversed.
#pragma once

#include <set>

#include "include/wrapper/cef_message_router.h"

namespace client {
namespace server_test {

// Inserts one new handler; the caller owns it.
void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);

}  // namespace server_test
}  // namespace client
