// Stream writers and drag data, forwarded through the services table. A
// framework built before these entries has a shorter table: then they give
// null, as an unloaded framework does.
#include <cstddef>

#include "common/ServicesEntryTable.h"
#include "include/cef_drag_data.h"
#include "include/cef_stream.h"
#include "wrapper/FrameworkLibrary.h"

namespace {

const CefServicesEntryTable* TableWithDragEntries() {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  constexpr size_t kNeeded =
      offsetof(CefServicesEntryTable, create_drag_data) + sizeof(CefServicesEntryTable::create_drag_data);
  return table && table->size >= kNeeded ? table : nullptr;
}

}  // namespace

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForFile(const CefString& file_name) {
  const CefServicesEntryTable* table = TableWithDragEntries();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_file_writer(file_name.ToString()));
}

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForHandler(CefRefPtr<CefWriteHandler> handler) {
  const CefServicesEntryTable* table = TableWithDragEntries();
  if (!table || !handler) return nullptr;
  return cef_wrapper::AdoptReference(table->create_handler_writer(handler.get()));
}

CefRefPtr<CefDragData> CefDragData::Create() {
  const CefServicesEntryTable* table = TableWithDragEntries();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_drag_data());
}
