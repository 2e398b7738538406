// The cookie manager's factory, forwarded through the services table.
#include "common/ServicesEntryTable.h"
#include "include/cef_cookie.h"
#include "wrapper/FrameworkLibrary.h"

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(
    CefRefPtr<CefCompletionCallback> callback) {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->get_global_cookie_manager(callback.get()));
}
