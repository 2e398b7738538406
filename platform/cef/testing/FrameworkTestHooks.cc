/*
 * Answers from the loaded framework's entry table, fetched anew on each call; a null table means
 * that nothing is loaded.
 */
#include "testing/FrameworkTestHooks.h"

#include "wrapper/FrameworkLibrary.h"

namespace cef_testing {

bool IsFrameworkLoaded() { return cef_wrapper::FrameworkTable() != nullptr; }

std::vector<std::pair<std::string, int>> RegisteredCustomSchemes() {
  const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable();
  if (!table) return {};
  return table->registered_custom_schemes();
}

}  // namespace cef_testing
