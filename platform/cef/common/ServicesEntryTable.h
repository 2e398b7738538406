// Entries of the framework for cookies, crash keys, streams, JSON, paths and plug-in registrations.
#pragma once

#include <cstddef>

struct CefServicesEntryTable {
  // sizeof the table the framework was built with.
  size_t size;
};

namespace cef_framework {
const CefServicesEntryTable* ServicesEntries();
}  // namespace cef_framework

namespace cef_wrapper {
// The loaded framework's table, or null.
const CefServicesEntryTable* ServicesTable();
}  // namespace cef_wrapper
