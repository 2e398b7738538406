// Entries of the framework for processes, the channel, browsers, frames, loading and the renderer runtime.
#pragma once

#include <cstddef>

struct CefBrowserEntryTable {
  // sizeof the table the framework was built with.
  size_t size;
};

namespace cef_framework {
const CefBrowserEntryTable* BrowserEntries();
}  // namespace cef_framework

namespace cef_wrapper {
// The loaded framework's table, or null.
const CefBrowserEntryTable* BrowserTable();
}  // namespace cef_wrapper
