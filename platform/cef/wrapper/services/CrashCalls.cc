// Crash annotations, forwarded through the services table.
#include "common/ServicesEntryTable.h"
#include "include/cef_crash_util.h"
#include "wrapper/FrameworkLibrary.h"

// False can mean reporting is off or that there is no services table.
bool CefCrashReportingEnabled() {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  return table && table->crash_reporting_enabled();
}

// Without a table the annotation is silently dropped and not kept for later.
void CefSetCrashKeyValue(const CefString& key, const CefString& value) {
  if (const CefServicesEntryTable* table = cef_wrapper::ServicesTable())
    table->set_crash_key_value(key.ToString(), value.ToString());
}
