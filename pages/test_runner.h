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

// Main thread. Shows `message` as the page's script alert in the browser's
// main frame (an extension's browser: the active window's instead).
void Alert(CefRefPtr<CefBrowser> browser, const std::string& message);

// `text` as the inside of a single-quoted script string: nothing in it can
// end the string or the line.
std::string EscapeForScriptString(const std::string& text);

// Main thread. Inserts one new handler per test page; the caller owns them.
void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);

// "data:" + the MIME type + ";base64," + the data in Base64, escaped as a
// query value.
std::string GetDataURI(const std::string& data, const std::string& mime_type);

// The error code's name ("ERR_NAME_NOT_RESOLVED"); "UNKNOWN" for a code the
// framework does not name.
std::string GetErrorString(cef_errorcode_t code);

}  // namespace test_runner
}  // namespace client
