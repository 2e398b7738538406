// Entry points of the built-in test pages.
#pragma once

#include <set>
#include <string>

#include "include/cef_browser.h"
#include "include/internal/cef_types_browser.h"
#include "include/wrapper/cef_message_router.h"
#include "include/wrapper/cef_resource_manager.h"

namespace client {
namespace test_runner {

// Registers the handlers of the internal test addresses.
void RegisterSchemeHandlers();

// Runs the built-in test `test_id` on `browser`.
void RunTest(CefRefPtr<CefBrowser> browser, int test_id);

// Any thread; the configuration happens on the IO thread. Serves the test
// origin from the resource folder.
void SetupResourceManager(CefRefPtr<CefResourceManager> resource_manager);

// The address the resource providers see: a test address whose last path
// part has no extension gets ".html" (before any query or fragment).
std::string RequestUrlFilter(const std::string& url);

// Main thread. Inserts one new handler per test page; the caller owns them.
void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);

// The error code's name ("ERR_CERT_AUTHORITY_INVALID"), or "UNKNOWN".
std::string GetErrorString(cef_errorcode_t code);

// `data` as a "data:" address of type `mime_type`, Base64-encoded.
std::string GetDataURI(const std::string& data, const std::string& mime_type);

}  // namespace test_runner
}  // namespace client
