// The browser area's entries over WebKitGTK.
#include "common/BrowserEntryTable.h"

namespace cef_framework {

namespace {

CefBrowserEntryTable MakeEntries() {
  CefBrowserEntryTable table{};
  table.size = sizeof(table);
  return table;
}

const CefBrowserEntryTable kBrowserEntries = MakeEntries();

}  // namespace

const CefBrowserEntryTable* BrowserEntries() { return &kBrowserEntries; }

}  // namespace cef_framework
