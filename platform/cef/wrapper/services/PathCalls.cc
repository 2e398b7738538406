// Well-known paths, forwarded through the services table.
#include "common/ServicesEntryTable.h"
#include "include/cef_path_util.h"
#include "wrapper/FrameworkLibrary.h"

// The result lands in a local first, so path changes only when true is returned; on failure the
// caller's old value stays.
bool CefGetPath(PathKey key, CefString& path) {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  std::string found;
  if (!table || !table->get_path(key, &found)) return false;
  path = found;
  return true;
}
