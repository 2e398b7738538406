// Factories of value objects, forwarded through the services table.
#include "common/ServicesEntryTable.h"
#include "include/cef_values.h"
#include "wrapper/FrameworkLibrary.h"

// Without a services table the result is null, so callers have to check it before use.
CefRefPtr<CefValue> CefValue::Create() {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_value());
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_dictionary_value());
}

// Nothing is checked here: a null pointer or a zero size reaches the table's function as given. As
// with the other factories, a missing table gives null.
CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data, size_t data_size) {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_binary_value(data, data_size));
}
