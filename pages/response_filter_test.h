// Response filters of the tests: find-and-replace for the response filter
// test page, pass-through for the addresses the "filter-url" switch names.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/cef_response_filter.h"

namespace client {
namespace response_filter_test {

// IO thread. A new filter for this response, or null.
CefRefPtr<CefResponseFilter> GetResourceResponseFilter(CefRefPtr<CefBrowser> browser,
                                                       CefRefPtr<CefFrame> frame,
                                                       CefRefPtr<CefRequest> request,
                                                       CefRefPtr<CefResponse> response);

}  // namespace response_filter_test
}  // namespace client
