// The dialog test page's queries: the framework's file dialogs in four
// modes, answered with the chosen paths.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "include/wrapper/cef_message_router.h"

namespace client {
namespace dialog_test {

// Inserts one new handler; the caller owns it.
void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);

// The page's answer for the chosen paths: {"code":0,"data":{"path":"a|b"}}.
std::string GetDialogAnswer(const std::vector<std::string>& paths);

}  // namespace dialog_test
}  // namespace client
