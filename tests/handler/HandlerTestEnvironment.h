// A started framework with the real helper program as renderer, the main
// loop and a main context; the tests pump the UI thread themselves.
#pragma once

#include <functional>
#include <string>

#include "MainContext.h"
#include "gtest/gtest.h"
#include "include/cef_browser.h"

namespace handler_test {

// Runs UI work until `done` holds; false after a generous time-out.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 30000);
// Runs whatever UI work is queued now, and a little more.
void PumpPending();

// Writes `html` to a fresh file and returns its file:// address.
std::string PageUrl(const std::string& name, const std::string& html);

// Runs `script` in the browser's main frame and returns the value as JSON.
std::string Eval(CefRefPtr<CefBrowser> browser, const std::string& script);

}  // namespace handler_test
