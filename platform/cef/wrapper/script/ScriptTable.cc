/*
 * Picks the script table out of the framework's table, or null without one.
 */
#include "common/ScriptEntryTable.h"
#include "wrapper/FrameworkLibrary.h"

namespace cef_wrapper {

const CefScriptEntryTable* ScriptTable() {
  const CefFrameworkEntryTable* table = FrameworkTable();
  return table ? table->script : nullptr;
}

}  // namespace cef_wrapper
