// The script area's entries over JavaScriptCore.
#include <utility>

#include "MainRunLoop.h"
#include "common/ScriptEntryTable.h"
#include "script/ScriptTestPage.h"
#include "script/V8Factory.h"

namespace cef_framework {

namespace {

CefScriptTestPage* CreateTestPage(CefBrowser* browser, CefFrame* frame, const std::string& url) {
  CefRefPtr<cef_webkit::ScriptTestPage> page = cef_webkit::ScriptTestPage::Create(browser, frame, url);
  if (!page) return nullptr;
  // The local CefRefPtr drops its reference on return, so this extra one keeps the page alive for
  // the caller, who has to release it.
  page->AddRef();
  return page.get();
}

bool RunLoopPass() { return platform::MainRunLoop::Get().RunOnePass(); }

void PostToMainLoop(std::function<void()> task) { platform::MainRunLoop::Get().Post(std::move(task)); }

typedef cef_webkit::V8Factory Factory;

// The initialisers go by position, with the table's own size first. An entry added or moved here
// needs the same change in CefScriptEntryTable, or a pointer lands in another member's slot.
const CefScriptEntryTable kScriptEntries = {
    sizeof(CefScriptEntryTable),
    &Factory::GetCurrentContext,
    &Factory::GetEnteredContext,
    &Factory::InContext,
    &Factory::CreateUndefined,
    &Factory::CreateNull,
    &Factory::CreateBool,
    &Factory::CreateInt,
    &Factory::CreateUInt,
    &Factory::CreateDouble,
    &Factory::CreateDate,
    &Factory::CreateString,
    &Factory::CreateObject,
    &Factory::CreateArray,
    &Factory::CreateArrayBuffer,
    &Factory::CreateFunction,
    &Factory::GetCurrentStackTrace,
    &Factory::RegisterExtension,
    &CreateTestPage,
    &RunLoopPass,
    &PostToMainLoop,
};

}  // namespace

// Hands out the address of a constant with static storage, so the caller has nothing to free.
const CefScriptEntryTable* ScriptEntries() { return &kScriptEntries; }

}  // namespace cef_framework
