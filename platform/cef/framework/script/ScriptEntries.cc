/*
 * Gathers the script factory functions and three local helpers into one constant table of function
 * pointers, which ScriptEntries() hands out.
 */
#include <utility>

#include "MainRunLoop.h"
#include "common/ScriptEntryTable.h"
#include "framework/script/ScriptTestPage.h"
#include "framework/script/V8Factory.h"

namespace cef_framework {

namespace {

// The extra reference belongs to the caller: the local pointer drops its own on return, and
// without AddRef the page would be deleted at that moment.
CefScriptTestPage* CreateTestPage(CefBrowser* browser, CefFrame* frame, const std::string& url) {
  CefRefPtr<ScriptTestPage> page = ScriptTestPage::Create(browser, frame, url);
  if (!page) return nullptr;
  page->AddRef();
  return page.get();
}

bool RunLoopPass() { return platform::MainRunLoop::Get().RunOnePass(); }

void PostToMainLoop(std::function<void()> task) { platform::MainRunLoop::Get().Post(std::move(task)); }

// The initializers match the struct's fields by position, so a new entry must take the same place
// here as in CefScriptEntryTable.
const CefScriptEntryTable kScriptEntries = {
    sizeof(CefScriptEntryTable),
    &V8Factory::GetCurrentContext,
    &V8Factory::GetEnteredContext,
    &V8Factory::InContext,
    &V8Factory::CreateUndefined,
    &V8Factory::CreateNull,
    &V8Factory::CreateBool,
    &V8Factory::CreateInt,
    &V8Factory::CreateUInt,
    &V8Factory::CreateDouble,
    &V8Factory::CreateDate,
    &V8Factory::CreateString,
    &V8Factory::CreateObject,
    &V8Factory::CreateArray,
    &V8Factory::CreateArrayBuffer,
    &V8Factory::CreateFunction,
    &V8Factory::GetCurrentStackTrace,
    &V8Factory::RegisterExtension,
    &CreateTestPage,
    &RunLoopPass,
    &PostToMainLoop,
};

}  // namespace

// The table has static storage, so the pointer needs no release.
const CefScriptEntryTable* ScriptEntries() { return &kScriptEntries; }

}  // namespace cef_framework
