// The window test page's queries: move, minimise, maximise and restore the
// asking browser's window.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "include/wrapper/cef_message_router.h"

namespace client {
namespace window_test {

// Inserts one new handler; the caller owns it.
void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);

// The integers of a position request after its name and separator, each
// clamped to what a window can use; stops at the first text that is none.
std::vector<int> ParsePositionNumbers(const std::string& request);

}  // namespace window_test
}  // namespace client
