// Request contexts and the blocking cookie store, forwarded through the
// browser table; an engine without them answers none.
#include "common/BrowserEntryTable.h"
#include "include/cef_cookie.h"
#include "include/cef_request_context.h"
#include "wrapper/FrameworkLibrary.h"

namespace {

// The size is tested before a caller reads a member, since a shorter table ends before the later
// entries. The whole struct is required, so a table shorter by even one entry counts as having
// none.
const CefBrowserEntryTable* ContextTable() {
  const CefBrowserEntryTable* table = cef_wrapper::BrowserTable();
  if (!table || table->size < sizeof(CefBrowserEntryTable)) return nullptr;
  return table;
}

}  // namespace

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  const CefBrowserEntryTable* table = ContextTable();
  // A table of full size may still hold a null entry, so each entry is tested before it is called.
  if (!table || !table->get_global_request_context) return nullptr;
  return cef_wrapper::AdoptReference(table->get_global_request_context());
}

// The null second argument stands where the other overload passes an existing context, so the new
// one is built from the settings alone.
CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    const CefRequestContextSettings& settings, CefRefPtr<CefRequestContextHandler> handler) {
  const CefBrowserEntryTable* table = ContextTable();
  if (!table || !table->create_request_context) return nullptr;
  return cef_wrapper::AdoptReference(
      table->create_request_context(settings, nullptr, handler.get()));
}

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    CefRefPtr<CefRequestContext> other, CefRefPtr<CefRequestContextHandler> handler) {
  const CefBrowserEntryTable* table = ContextTable();
  // Without the test for other, a null context would turn this call into the overload above with
  // default settings.
  if (!table || !table->create_request_context || !other) return nullptr;
  return cef_wrapper::AdoptReference(
      table->create_request_context(CefRequestContextSettings(), other.get(), handler.get()));
}

CefRefPtr<CefCookieManager> CefCookieManager::GetBlockingManager() {
  const CefBrowserEntryTable* table = ContextTable();
  if (!table || !table->get_blocking_cookie_manager) return nullptr;
  return cef_wrapper::AdoptReference(table->get_blocking_cookie_manager());
}
