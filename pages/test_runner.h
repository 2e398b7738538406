// Entry points of the built-in test pages.
#pragma once

#include "include/cef_browser.h"

namespace client {
namespace test_runner {

// Registers the handlers of the internal test addresses.
void RegisterSchemeHandlers();

// Runs the built-in test `test_id` on `browser`.
void RunTest(CefRefPtr<CefBrowser> browser, int test_id);

}  // namespace test_runner
}  // namespace client
