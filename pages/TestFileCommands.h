// The test commands that end in a file the user chooses: a trace of the
// framework's events and the page as PDF.
#pragma once

#include "include/cef_browser.h"

namespace client {
namespace test_runner {

// Any thread; the work runs on the UI thread. Starts tracing.
void BeginTracing(CefRefPtr<CefBrowser> browser);
// Asks where to save the trace and ends tracing (also when cancelled); the
// page is told where the file went.
void EndTracing(CefRefPtr<CefBrowser> browser);

// Any thread; the work runs on the UI thread. Asks where to save the PDF,
// prints the page there and tells the page how it went.
void PrintToPDF(CefRefPtr<CefBrowser> browser);

}  // namespace test_runner
}  // namespace client
