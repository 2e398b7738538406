// The binding test page's query: a text sent by the page comes back reversed.
#pragma once

#include <set>

#include "include/wrapper/cef_message_router.h"

namespace client {
namespace binding_test {

// Inserts one new handler; the caller owns it.
void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);

}  // namespace binding_test
}  // namespace client
