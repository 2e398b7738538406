// The URL request test page's query: the browser process fetches an address
// itself and answers with the body or the error.
#pragma once

#include <set>
#include <string>

#include "include/wrapper/cef_message_router.h"

namespace client {
namespace urlrequest_test {

// Inserts one new handler; the caller owns it.
void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);

// The address part of a request text (after the name and one separator);
// empty when the text has none.
std::string GetRequestAddress(const std::string& request);

}  // namespace urlrequest_test
}  // namespace client
