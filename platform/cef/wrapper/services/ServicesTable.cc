/*
 * Finds the services table inside the framework's main table and gives null when the main table is
 * absent, so callers test one pointer before forwarding.
 */
#include "common/ServicesEntryTable.h"
#include "wrapper/FrameworkLibrary.h"

namespace cef_wrapper {

const CefServicesEntryTable* ServicesTable() {
  const CefFrameworkEntryTable* table = FrameworkTable();
  return table ? table->services : nullptr;
}

}  // namespace cef_wrapper
