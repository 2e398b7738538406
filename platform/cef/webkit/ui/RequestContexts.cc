/*
 * Creates request contexts and answers what a browser needs to know of them: whether they block
 * cookies, whether they keep their own storage and which extensions they hold. The global context
 * and the cookie-blocking manager are made on first use, kept in one shared holder and released at
 * shutdown; without an engine neither they nor other contexts are handed out. Blocking is
 * recognised by identity: a context blocks cookies when its handler returns that one shared
 * manager.
 */
#include "ui/RequestContexts.h"

#include "framework/FrameworkLog.h"
#include "framework/FrameworkModule.h"
#include "framework/browser/FunctionTask.h"
#include "ui/EngineContext.h"
#include "ui/Extensions.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;
using cef_framework::OnThread;
using cef_framework::PostFunction;

namespace {

// Keeps nothing and hands nothing out; callbacks hear so on the IO thread.
class BlockingCookies : public CefCookieManager, private cef_framework::LiveObject {
 public:
  void SetSupportedSchemes(const std::vector<CefString>&,
                           CefRefPtr<CefCompletionCallback> callback) override {
    if (callback) PostFunction(TID_IO, [callback] { callback->OnComplete(); });
  }
  // False tells the caller that there are no cookies to visit; the visitor is not called.
  bool VisitAllCookies(CefRefPtr<CefCookieVisitor>) override { return false; }
  bool VisitUrlCookies(const CefString&, bool, CefRefPtr<CefCookieVisitor>) override {
    return false;
  }
  // The refusal is told by the return value alone, and the callback is not run.
  bool SetCookie(const CefString&, const CefCookie&, CefRefPtr<CefSetCookieCallback>) override {
    FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__,
                        "cookie refused: the context blocks cookies");
    return false;
  }
  // Counts as success with zero cookies deleted, since there is nothing stored to delete.
  bool DeleteCookies(const CefString&, const CefString&,
                     CefRefPtr<CefDeleteCookiesCallback> callback) override {
    if (callback) PostFunction(TID_IO, [callback] { callback->OnComplete(0); });
    return true;
  }
  bool FlushStore(CefRefPtr<CefCompletionCallback> callback) override {
    if (callback) PostFunction(TID_IO, [callback] { callback->OnComplete(); });
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(BlockingCookies);
};

struct Shared {
  CefRefPtr<WebRequestContext> global;
  CefRefPtr<CefCookieManager> blocking;
};

// Allocated once and never deleted, so no destructor runs at process exit; the references inside
// are released by ContextsModule instead.
Shared& SharedObjects() {
  static auto* shared = new Shared();
  return *shared;
}

// Shared objects go with the engine, so nothing of them outlives shutdown.
struct ContextsModule : cef_framework::FrameworkModule {
  ContextsModule() { cef_framework::RegisterFrameworkModule(this); }
  int Order() const override { return -95; }
  // Assigning an empty Shared drops both references while the holder itself stays usable.
  void OnShutdown() override { SharedObjects() = Shared(); }
} g_module;

// Null for a null context and also for one of another class, so callers need a single check for
// both.
CefRefPtr<WebRequestContext> AsWebContext(CefRefPtr<CefRequestContext> context) {
  return context ? dynamic_cast<WebRequestContext*>(context.get()) : nullptr;
}

}  // namespace

WebRequestContext::WebRequestContext(bool global, bool own_storage, const std::string& cache_path,
                                     CefRefPtr<CefRequestContextHandler> handler)
    : global_(global), own_storage_(own_storage), cache_path_(cache_path), handler_(handler) {}

CefRefPtr<WebRequestContext> WebRequestContext::Global() {
  EngineContext* engine = EngineContext::Get();
  if (!engine) return nullptr;
  Shared& shared = SharedObjects();
  if (!shared.global)
    shared.global = new WebRequestContext(true, false, engine->cache_path(), nullptr);
  return shared.global;
}

CefRefPtr<WebRequestContext> WebRequestContext::Create(
    const CefRequestContextSettings& settings, CefRefPtr<CefRequestContext> other,
    CefRefPtr<CefRequestContextHandler> handler) {
  EngineContext* engine = EngineContext::Get();
  if (!engine) return nullptr;
  CefRefPtr<WebRequestContext> base = AsWebContext(other);
  CefRefPtr<WebRequestContext> context;
  // A context based on another takes over its storage choice, cache path and preferences, and
  // `settings` is not read at all. The handler is the new one, not the base's.
  if (base) {
    context = new WebRequestContext(false, base->own_storage_, base->cache_path_, handler);
    context->preferences_ = base->preferences_;
  } else {
    // Only a path equal to the engine's own shares its storage. An empty path asks for separate
    // data, which needs its own test because the engine's path may be empty too.
    const std::string path = settings.cache_path.ToString();
    // Another folder than the engine's cannot get a store on disk of its
    // own: its browsers keep their data apart, in memory.
    context =
        new WebRequestContext(false, path != engine->cache_path() || path.empty(), path, handler);
  }
  // The task holds references to both objects, so they live until the handler has been told, even
  // if the caller drops the context at once.
  if (handler)
    PostFunction(TID_UI,
                 [context, handler] { handler->OnRequestContextInitialized(context.get()); });
  return context;
}

CefRefPtr<CefCookieManager> WebRequestContext::BlockingCookieManager() {
  if (!EngineContext::Get()) return nullptr;
  Shared& shared = SharedObjects();
  if (!shared.blocking) shared.blocking = new BlockingCookies();
  return shared.blocking;
}

// Asks the handler each time, so the answer follows whatever manager it returns now. Contexts
// without a handler do not block.
bool WebRequestContext::BlocksCookies(CefRefPtr<CefRequestContext> context) {
  CefRefPtr<WebRequestContext> own = AsWebContext(context);
  if (!own || !own->handler_) return false;
  CefRefPtr<CefCookieManager> manager = own->handler_->GetCookieManager();
  // The null test matters: before the blocking manager is first made, a handler that returns null
  // would otherwise compare equal to it.
  return manager && manager.get() == SharedObjects().blocking.get();
}

bool WebRequestContext::UsesOwnStorage(CefRefPtr<CefRequestContext> context) {
  CefRefPtr<WebRequestContext> own = AsWebContext(context);
  // A context that blocks cookies counts as having its own storage even when its path is the
  // engine's.
  return own && (own->own_storage_ || BlocksCookies(context));
}

void WebRequestContext::LoadExtension(const CefString& root_directory,
                                      CefRefPtr<CefDictionaryValue> manifest,
                                      CefRefPtr<CefExtensionHandler> handler) {
  // Called on another thread, it posts itself to the UI thread and returns, so extensions_ is
  // changed there only and the handler hears the outcome later.
  if (!OnThread(TID_UI)) {
    CefRefPtr<WebRequestContext> self(this);
    // Copied because the caller's string may be gone when the task runs.
    const CefString path = root_directory;
    PostFunction(TID_UI,
                 [self, path, manifest, handler] { self->LoadExtension(path, manifest, handler); });
    return;
  }
  const std::string path = root_directory.ToString();
  cef_errorcode_t error = ERR_NONE;
  // A manifest passed in is used as it is, and the one in the folder is then not read.
  CefRefPtr<CefDictionaryValue> read =
      manifest ? manifest : WebExtension::ReadManifest(path, &error);
  const std::string id = WebExtension::IdentifierFor(path);
  // The id comes from the path, so loading a folder twice into one context fails here. This
  // precedes Register, so a refused load registers nothing.
  if (read && extensions_.count(id)) error = ERR_FAILED;
  if (!read || error != ERR_NONE) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "extension not loaded from " + path + " (" + std::to_string(error) + ")");
    if (handler) handler->OnExtensionLoadFailed(error);
    return;
  }
  CefRefPtr<WebExtension> extension = WebExtension::Register(path, read);
  extensions_[id] = extension.get();
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__,
                      "extension " + id + " loaded from " + path);
  if (handler) handler->OnExtensionLoaded(extension.get());
}

// Looks only among the extensions loaded through this context; an unknown id gives null.
CefRefPtr<CefExtension> WebRequestContext::GetExtension(const CefString& extension_id) {
  auto known = extensions_.find(extension_id.ToString());
  return known == extensions_.end() ? nullptr : known->second;
}

}  // namespace cef_webkit
