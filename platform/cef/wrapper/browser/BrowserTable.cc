/*
 * Yields the framework table's browser part, or null when either is absent.
 */
#include "common/BrowserEntryTable.h"
#include "wrapper/FrameworkLibrary.h"

namespace cef_wrapper {

const CefBrowserEntryTable* BrowserTable() {
  const CefFrameworkEntryTable* table = FrameworkTable();
  return table ? table->browser : nullptr;
}

}  // namespace cef_wrapper
