// Entry points of the built-in test pages.
#pragma once

#include <set>
#include <string>

#include "include/cef_browser.h"
#include "include/internal/cef_types_browser.h"
#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/cef_response_filter.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_message_router.h"
#include "include/wrapper/cef_resource_manager.h"

namespace client {
namespace test_runner {

// The commands of the Tests menu.
enum TestMenuCommandId {
  kGetSource = 32700,
  kGetText = 32701,
  kOtherTests = 32702,
  kPluginInfo = 32703,
  kWindowNew = 32704,
  kWindowPopup = 32705,
  kPrint = 32706,
  kRequest = 32707,
  kTracingBegin = 32708,
  kTracingEnd = 32709,
  kZoomIn = 32710,
  kZoomOut = 32711,
  kZoomReset = 32712,
  kSetFPS = 32713,
  kSetScaleFactor = 32714,
  kPrintToPdf = 32715,
  kMuteAudio = 32716,
  kUnmuteAudio = 32717,
};

// Registers the handlers of the internal test addresses.
void RegisterSchemeHandlers();

// Main thread. Runs the built-in test `test_id` on `browser`; other ids and
// a null browser do nothing.
void RunTest(CefRefPtr<CefBrowser> browser, int test_id);

// Any thread; the configuration happens on the IO thread. Serves the test
// origin from the resource folder, with the request dump before it.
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

// True for an address on a test host ("tests" or "localhost") whose path
// begins with `path` (an empty path matches any).
bool IsTestURL(const std::string& url, const std::string& path);

// Any thread. The request as text: address, method, headers, body.
std::string DumpRequestContents(CefRefPtr<CefRequest> request);

// Any thread. A page showing the dump (escaped), and the access-control
// headers a test origin gets.
CefRefPtr<CefStreamReader> GetDumpResponse(CefRefPtr<CefRequest> request,
                                           CefResponse::HeaderMap& response_headers);

// IO thread. The filter of a test page's response, or null.
CefRefPtr<CefResponseFilter> GetResourceResponseFilter(CefRefPtr<CefBrowser> browser,
                                                       CefRefPtr<CefFrame> frame,
                                                       CefRefPtr<CefRequest> request,
                                                       CefRefPtr<CefResponse> response);

// The frame rate a prompt's answer asks for: its leading decimal integer
// (white space and a sign before it allowed), `default_rate` when that is
// not positive; clamped to int.
int FrameRateOfAnswer(const std::string& answer, int default_rate);

// Text shown inside a page: the five markup characters escaped.
std::string EscapeHtml(const std::string& text);

}  // namespace test_runner
}  // namespace client
