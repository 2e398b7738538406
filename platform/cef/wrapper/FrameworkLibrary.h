// The wrapper's view of the loaded framework: its entry table, or null.
#pragma once

#include "common/FrameworkEntryTable.h"

namespace cef_wrapper {

// Any thread.
const CefFrameworkEntryTable* FrameworkTable();
// Loader only. Returns false when another table is already installed.
bool InstallFrameworkTable(const CefFrameworkEntryTable* table);
void RemoveFrameworkTable();

// Takes over the reference that a table function handed out.
template <typename T>
CefRefPtr<T> AdoptReference(T* object) {
  CefRefPtr<T> ref(object);
  if (object) object->Release();
  return ref;
}

}  // namespace cef_wrapper
