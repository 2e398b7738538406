// The browser area's entries over WebKitGTK.
#include "common/BrowserEntryTable.h"
#include "framework/browser/FunctionTask.h"
#include "framework/browser/ProcessMessageImpl.h"
#include "net/LoopbackProxy.h"
#include "net/SchemeFactories.h"
#include "renderer/RendererStart.h"
#include "ui/BrowserList.h"
#include "ui/HelperProcess.h"
#include "ui/RequestContexts.h"
#include "ui/WebBrowser.h"
#include "ui/WebProcessLaunch.h"

namespace cef_framework {

namespace {

using cef_webkit::BrowserList;
using cef_webkit::WebBrowser;

// Returns a raw pointer that carries one reference for the caller, who has to release it. The
// AddRef must come before the return, since ref drops its own reference when the function ends and
// could otherwise destroy the object. Null passes through.
template <typename T>
T* HandOut(CefRefPtr<T> ref) {
  if (ref) ref->AddRef();
  return ref.get();
}

// The temporary returned by Create lives until the end of the full expression, so HandOut has
// taken its reference before the temporary lets go. The other entries that call get() on a
// temporary rely on this too.
CefProcessMessage* CreateProcessMessage(const CefString& name) {
  return HandOut<CefProcessMessage>(ProcessMessageImpl::Create(name.ToString()).get());
}

// True means that the task was posted, not that a browser exists: the result of Create is dropped
// on the UI thread.
bool CreateBrowser(const CefWindowInfo& window_info, CefClient* client, const CefString& url,
                   const CefBrowserSettings& settings, CefDictionaryValue* extra_info,
                   CefRequestContext* request_context) {
  if (!BrowserList::Get().IsOpen()) return false;
  // The raw pointers are wrapped before posting because the lambda copies what it uses; the
  // references then keep the objects alive until the task has run, even if the caller releases its
  // own first.
  CefRefPtr<CefClient> client_ref(client);
  CefRefPtr<CefDictionaryValue> extra_ref(extra_info);
  CefRefPtr<CefRequestContext> context_ref(request_context);
  const std::string address = url.ToString();
  return PostFunction(TID_UI, [=] {
    WebBrowser::Create(window_info, client_ref, address, settings, extra_ref, context_ref);
  });
}

// Unlike CreateBrowser, this calls Create directly on the calling thread and returns the browser
// with a reference for the caller, or null when Create gives none.
CefBrowser* CreateBrowserSync(const CefWindowInfo& window_info, CefClient* client,
                              const CefString& url, const CefBrowserSettings& settings,
                              CefDictionaryValue* extra_info,
                              CefRequestContext* request_context) {
  return HandOut<CefBrowser>(
      WebBrowser::Create(window_info, client, url.ToString(), settings, extra_info,
                         request_context)
          .get());
}

int ExecuteProcess(const CefMainArgs& args, CefApp* application, void* /*sandbox_info*/) {
  return cef_webkit::HelperProcess::Execute(args, application);
}

// An unknown id gives an empty list, the same answer as for a browser that has logged nothing.
std::vector<CefBrowserConsoleLine> ConsoleLines(int browser_id) {
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(browser_id);
  return browser ? browser->console_lines() : std::vector<CefBrowserConsoleLine>();
}

// For an unknown id this returns false and done is dropped without being called, so the caller
// must not wait for it.
bool Evaluate(int browser_id, const std::string& frame_element_id, const std::string& script,
              CefBrowserEvalCallback done) {
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(browser_id);
  return browser && browser->Evaluate(frame_element_id, script, std::move(done));
}

bool FocusElement(int browser_id, bool has_element, const std::string& element_id) {
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(browser_id);
  return browser && browser->FocusElement(has_element, element_id);
}

bool KillRenderer(int browser_id) {
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(browser_id);
  return browser && browser->KillRenderer();
}

// 0 stands for an unknown id.
int RendererPid(int browser_id) {
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(browser_id);
  return browser ? browser->RendererPid() : 0;
}

std::vector<std::vector<std::string>> LaunchedCommandLines() {
  return BrowserList::Get().Launches();
}

// The ids are a snapshot: a browser may be gone by the time its id is used, which is why the
// entries taking an id look it up again and handle a failed search.
std::vector<int> BrowserIds() {
  std::vector<int> ids;
  for (const auto& browser : BrowserList::Get().All()) ids.push_back(browser->GetIdentifier());
  return ids;
}

// The engine reaps its own web processes.
int UnreapedChildren() { return 0; }

bool StartWebProcess(void* web_extension, void* initialization_data, CefApp* application) {
  return cef_webkit::StartRendererRuntime(web_extension, initialization_data, application);
}

void SetRendererModule(const std::string& path) {
  cef_webkit::WebProcessLaunch::SetRendererModule(path);
}

bool RegisterSchemeHandlerFactory(const CefString& scheme_name, const CefString& domain_name,
                                  CefSchemeHandlerFactory* factory) {
  if (!BrowserList::Get().IsOpen()) return false;
  return cef_webkit::SchemeFactories::Get().Register(scheme_name.ToString(),
                                                     domain_name.ToString(), factory);
}

// The factories are cleared even when the browser list is not open; the result tells only whether
// it is open, not whether anything was removed.
bool ClearSchemeHandlerFactories() {
  cef_webkit::SchemeFactories::Get().Clear();
  return BrowserList::Get().IsOpen();
}

// 0 means that there is no proxy object to ask.
int ProxyPort() {
  cef_webkit::LoopbackProxy* proxy = cef_webkit::LoopbackProxy::Get();
  return proxy ? proxy->port() : 0;
}

// The global context is shared, but each call adds a reference of its own, so every returned
// pointer needs its own release.
CefRequestContext* GetGlobalRequestContext() {
  return HandOut<CefRequestContext>(cef_webkit::WebRequestContext::Global().get());
}

CefRequestContext* CreateRequestContext(const CefRequestContextSettings& settings,
                                        CefRequestContext* other,
                                        CefRequestContextHandler* handler) {
  return HandOut<CefRequestContext>(
      cef_webkit::WebRequestContext::Create(settings, other, handler).get());
}

CefCookieManager* GetBlockingCookieManager() {
  return HandOut<CefCookieManager>(cef_webkit::WebRequestContext::BlockingCookieManager().get());
}

// The initializers are matched by position, so their order must follow the fields of
// CefBrowserEntryTable. The compiler catches a swap only where the signatures differ:
// UnreapedChildren and ProxyPort both take nothing and return int, so exchanging them would build
// and give wrong answers. The first value is the size of the table this code was built with.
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
    &LaunchedCommandLines,
    &BrowserIds,
    &UnreapedChildren,
    &StartWebProcess,
    &SetRendererModule,
    &RegisterSchemeHandlerFactory,
    &ClearSchemeHandlerFactories,
    &ProxyPort,
    &GetGlobalRequestContext,
    &CreateRequestContext,
    &GetBlockingCookieManager,
};

}  // namespace

// The table has static storage, so the pointer stays valid while this code is loaded and the
// caller must not free it.
const CefBrowserEntryTable* BrowserEntries() { return &kBrowserEntries; }

}  // namespace cef_framework
