// Request contexts over the engine: the global one, contexts over its
// storage with handlers of their own, and contexts with storage of their own
// (kept in memory: one engine context serves the program). A context whose
// handler gives the blocking cookie store sends and keeps no cookies.
#pragma once

#include <map>
#include <string>

#include "framework/LiveObject.h"
#include "include/cef_cookie.h"
#include "include/cef_extension.h"
#include "include/cef_extension_handler.h"
#include "include/cef_request_context.h"
#include "include/cef_request_context_handler.h"

namespace cef_webkit {

class WebRequestContext : public CefRequestContext, private cef_framework::LiveObject {
 public:
  // Null while the engine is not running.
  static CefRefPtr<WebRequestContext> Global();
  // UI thread. The handler hears OnRequestContextInitialized in a task.
  static CefRefPtr<WebRequestContext> Create(const CefRequestContextSettings& settings,
                                             CefRefPtr<CefRequestContext> other,
                                             CefRefPtr<CefRequestContextHandler> handler);
  // The blocking cookie store: it keeps nothing and visits nothing.
  static CefRefPtr<CefCookieManager> BlockingCookieManager();

  // Whether a browser of `context` (null: the global one) needs a view with
  // storage apart from the global one, and whether it refuses cookies.
  static bool UsesOwnStorage(CefRefPtr<CefRequestContext> context);
  static bool BlocksCookies(CefRefPtr<CefRequestContext> context);

  // CefRequestContext
  bool IsGlobal() override { return global_; }
  CefRefPtr<CefRequestContextHandler> GetHandler() override { return handler_; }
  CefString GetCachePath() override { return cache_path_; }
  void LoadExtension(const CefString& root_directory, CefRefPtr<CefDictionaryValue> manifest,
                     CefRefPtr<CefExtensionHandler> handler) override;
  CefRefPtr<CefExtension> GetExtension(const CefString& extension_id) override;

 private:
  WebRequestContext(bool global, bool own_storage, const std::string& cache_path,
                    CefRefPtr<CefRequestContextHandler> handler);
  ~WebRequestContext() override = default;

  const bool global_;
  const bool own_storage_;
  const std::string cache_path_;
  const CefRefPtr<CefRequestContextHandler> handler_;
  // UI thread.
  std::map<std::string, CefRefPtr<CefExtension>> extensions_;

  IMPLEMENT_REFCOUNTING(WebRequestContext);
  DISALLOW_COPY_AND_ASSIGN(WebRequestContext);
};

}  // namespace cef_webkit
