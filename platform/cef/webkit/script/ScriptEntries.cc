// The script area's entries over JavaScriptCore.
#include "common/ScriptEntryTable.h"

namespace cef_framework {

namespace {

CefScriptEntryTable MakeEntries() {
  CefScriptEntryTable table{};
  table.size = sizeof(table);
  return table;
}

const CefScriptEntryTable kScriptEntries = MakeEntries();

}  // namespace

const CefScriptEntryTable* ScriptEntries() { return &kScriptEntries; }

}  // namespace cef_framework
