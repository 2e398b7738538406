// Stream readers, forwarded through the services table.
#include "common/ServicesEntryTable.h"
#include "include/cef_stream.h"
#include "wrapper/FrameworkLibrary.h"

// A missing table gives a null reader. Otherwise the name is converted to std::string for the
// table, and its result passes through AdoptReference on the way out.
CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(const CefString& file_name) {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_file_reader(file_name.ToString()));
}

// Follows the same path as CreateForFile, but data and size go to the table as they are, with no
// check or copy here.
CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(void* data, size_t size) {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_data_reader(data, size));
}
