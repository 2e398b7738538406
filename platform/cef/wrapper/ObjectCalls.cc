// Factories of framework objects, forwarded through the entry table.
#include "include/cef_command_line.h"
#include "include/cef_values.h"
#include "wrapper/FrameworkLibrary.h"

// Null when there is no framework table, so the result needs a check before use.
CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable();
  if (!table) return nullptr;
  // AdoptReference takes the raw pointer instead of CefRefPtr's constructor, which would add a
  // reference of its own.
  return cef_wrapper::AdoptReference(table->create_command_line());
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->get_global_command_line());
}

// Null here means the table is absent, not that the list is empty.
CefRefPtr<CefListValue> CefListValue::Create() {
  const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable();
  if (!table) return nullptr;
  return cef_wrapper::AdoptReference(table->create_list_value());
}
