// The preferences test page's queries: read and change the asking browser's
// request context preferences, and report some start-up states.
#pragma once

#include <set>
#include <string>

#include "include/cef_values.h"
#include "include/wrapper/cef_message_router.h"

namespace client {
namespace preferences_test {

// Inserts one new handler; the caller owns it.
void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);

// A text as a value of `type` where the page's text names one ("1" for a
// boolean, "12" for an integer); otherwise the text itself.
CefRefPtr<CefValue> ConvertText(const std::string& text, cef_value_type_t type);

}  // namespace preferences_test
}  // namespace client
