// Scheme handler factories, forwarded through the entry table.
#include <cstddef>

#include "common/BrowserEntryTable.h"
#include "include/cef_scheme.h"

namespace {

// Null for a framework whose table has no such entries.
const CefBrowserEntryTable* SchemeTable() {
  const CefBrowserEntryTable* table = cef_wrapper::BrowserTable();
  // The size test comes first because it decides whether the entries may be read at all. Offset
  // plus size gives the end of the clear entry, so a table that stops right there is accepted,
  // unlike in ContextTable, which wants the whole struct.
  if (!table || table->size < offsetof(CefBrowserEntryTable, clear_scheme_handler_factories) +
                                  sizeof(table->clear_scheme_handler_factories) ||
      !table->register_scheme_handler_factory || !table->clear_scheme_handler_factories) {
    return nullptr;
  }
  return table;
}

}  // namespace

// False covers both an absent entry and a refusal by the framework.
bool CefRegisterSchemeHandlerFactory(const CefString& scheme_name, const CefString& domain_name,
                                     CefRefPtr<CefSchemeHandlerFactory> factory) {
  const CefBrowserEntryTable* table = SchemeTable();
  return table && table->register_scheme_handler_factory(scheme_name, domain_name, factory.get());
}

bool CefClearSchemeHandlerFactories() {
  const CefBrowserEntryTable* table = SchemeTable();
  return table && table->clear_scheme_handler_factories();
}
