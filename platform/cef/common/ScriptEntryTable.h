// Entries of the framework for the script API, page script worlds and the message router.
#pragma once

#include <cstddef>

struct CefScriptEntryTable {
  // sizeof the table the framework was built with.
  size_t size;
};

namespace cef_framework {
const CefScriptEntryTable* ScriptEntries();
}  // namespace cef_framework

namespace cef_wrapper {
// The loaded framework's table, or null.
const CefScriptEntryTable* ScriptTable();
}  // namespace cef_wrapper
