#include "common/BrowserEntryTable.h"

namespace cef_framework {

namespace {
const CefBrowserEntryTable kBrowserEntries = {
    sizeof(CefBrowserEntryTable),
};
}  // namespace

const CefBrowserEntryTable* BrowserEntries() { return &kBrowserEntries; }

}  // namespace cef_framework
