/*
 * Fills the browser entry table, through which callers reach this framework's browser functions by
 * plain function pointers. Calls that name a browser by id look it up in BrowserRegistry and hold
 * a reference while they run; an unknown id gives false, 0 or an empty list. CreateBrowser posts
 * its work to the UI thread, while CreateBrowserSync works on the calling thread and gets null
 * from BrowserHostImpl::Create unless that is the UI thread. Raw pointers returned to the caller
 * go through HandOut, which leaves one reference for the caller to take over.
 */
#include "common/BrowserEntryTable.h"
#include "framework/browser/BrowserHostImpl.h"
#include "framework/browser/BrowserRegistry.h"
#include "framework/browser/FunctionTask.h"
#include "framework/browser/ProcessMessageImpl.h"
#include "framework/browser/RendererMain.h"

namespace cef_framework {

namespace {

// `ref` drops its own reference on return, so without the extra AddRef a new object could be
// destroyed before the caller sees it. The caller owns that extra reference and must release it.
// Null passes through unchanged.
template <typename T>
T* HandOut(CefRefPtr<T> ref) {
  if (ref) ref->AddRef();
  return ref.get();
}

CefProcessMessage* CreateProcessMessage(const CefString& name) {
  return HandOut<CefProcessMessage>(ProcessMessageImpl::Create(name.ToString()).get());
}

bool CreateBrowser(const CefWindowInfo& window_info, CefClient* client, const CefString& url,
                   const CefBrowserSettings& settings, CefDictionaryValue* extra_info,
                   CefRequestContext* request_context) {
  if (!BrowserRegistry::Get().IsOpen()) return false;
  // The raw pointers are wrapped and the URL is copied before the post, because the lambda
  // captures by value and may run after the caller's own references are gone.
  CefRefPtr<CefClient> client_ref(client);
  CefRefPtr<CefDictionaryValue> extra_ref(extra_info);
  CefRefPtr<CefRequestContext> context_ref(request_context);
  const std::string address = url.ToString();
  // True means that the task was posted, not that a browser exists; Create can still refuse when
  // it runs.
  return PostFunction(TID_UI, [=] {
    BrowserHostImpl::Create(window_info, client_ref, address, settings, extra_ref, context_ref);
  });
}

CefBrowser* CreateBrowserSync(const CefWindowInfo& window_info, CefClient* client,
                              const CefString& url, const CefBrowserSettings& settings,
                              CefDictionaryValue* extra_info,
                              CefRequestContext* request_context) {
  return HandOut<CefBrowser>(BrowserHostImpl::Create(window_info, client, url.ToString(),
                                                     settings, extra_info, request_context)
                                 .get());
}

int ExecuteProcess(const CefMainArgs& args, CefApp* application, void* /*sandbox_info*/) {
  return RendererMain::ExecuteProcess(args, application);
}

std::vector<CefBrowserConsoleLine> ConsoleLines(int browser_id) {
  CefRefPtr<BrowserHostImpl> browser = BrowserRegistry::Get().Find(browser_id);
  return browser ? browser->console_lines() : std::vector<CefBrowserConsoleLine>();
}

bool Evaluate(int browser_id, const std::string& frame_element_id, const std::string& script,
              CefBrowserEvalCallback done) {
  CefRefPtr<BrowserHostImpl> browser = BrowserRegistry::Get().Find(browser_id);
  return browser && browser->Evaluate(frame_element_id, script, std::move(done));
}

bool FocusElement(int browser_id, bool has_element, const std::string& element_id) {
  CefRefPtr<BrowserHostImpl> browser = BrowserRegistry::Get().Find(browser_id);
  return browser && browser->FocusElement(has_element, element_id);
}

bool KillRenderer(int browser_id) {
  CefRefPtr<BrowserHostImpl> browser = BrowserRegistry::Get().Find(browser_id);
  return browser && browser->KillRenderer();
}

// 0 stands for an unknown browser as well as for one without a usable renderer.
int RendererPid(int browser_id) {
  CefRefPtr<BrowserHostImpl> browser = BrowserRegistry::Get().Find(browser_id);
  return browser ? browser->RendererPid() : 0;
}

bool SendRawToRenderer(int browser_id, const std::string& bytes) {
  CefRefPtr<BrowserHostImpl> browser = BrowserRegistry::Get().Find(browser_id);
  return browser && browser->SendRaw(bytes);
}

std::vector<std::vector<std::string>> LaunchedCommandLines() {
  return BrowserRegistry::Get().Launches();
}

std::vector<int> BrowserIds() {
  std::vector<int> ids;
  for (const auto& browser : BrowserRegistry::Get().All()) ids.push_back(browser->GetIdentifier());
  return ids;
}

int UnreapedChildren() { return static_cast<int>(BrowserRegistry::Get().LiveChildren().size()); }

// The entries are matched by position, so their order must follow the struct's fields; the null
// ones mark calls that are not offered here.
const CefBrowserEntryTable kBrowserEntries = {
    sizeof(CefBrowserEntryTable),
    &CreateProcessMessage,
    &CreateBrowser,
    &CreateBrowserSync,
    &ExecuteProcess,
    &ConsoleLines,
    &Evaluate,
    &FocusElement,
    &KillRenderer,
    &RendererPid,
    &SendRawToRenderer,
    &LaunchedCommandLines,
    &BrowserIds,
    &UnreapedChildren,
    // Its renderers are its own helper processes.
    nullptr,
    nullptr,
    // No scheme handler factories, proxy or request contexts.
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

const CefBrowserEntryTable* BrowserEntries() { return &kBrowserEntries; }

}  // namespace cef_framework
