// Tracing, forwarded through the services table.
#include "common/ServicesEntryTable.h"
#include "include/cef_trace.h"
#include "wrapper/FrameworkLibrary.h"

// False covers both a missing table and a refusal by the table; the caller cannot tell them apart.
// With no table the callback is not passed on.
bool CefBeginTracing(const CefString& categories, CefRefPtr<CefCompletionCallback> callback) {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  return table && table->begin_tracing(categories.ToString(), callback.get());
}

// Like CefBeginTracing, it returns the table's own answer, or false when there is no table to ask.
bool CefEndTracing(const CefString& tracing_file, CefRefPtr<CefEndTracingCallback> callback) {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  return table && table->end_tracing(tracing_file.ToString(), callback.get());
}
