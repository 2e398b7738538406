#include "common/ScriptEntryTable.h"

namespace cef_framework {

namespace {
const CefScriptEntryTable kScriptEntries = {
    sizeof(CefScriptEntryTable),
};
}  // namespace

const CefScriptEntryTable* ScriptEntries() { return &kScriptEntries; }

}  // namespace cef_framework
