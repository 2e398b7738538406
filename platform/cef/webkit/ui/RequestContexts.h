// Request contexts over the engine: the global one, contexts over its
// storage with handlers of their own, and contexts with storage of their own
// (kept in memory: one engine context serves the program). A context whose
// handler gives the blocking cookie store sends and keeps no cookies.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/LiveObject.h"
#include "include/cef_cookie.h"
#include "include/cef_extension.h"
#include "include/cef_extension_handler.h"
#include "include/cef_request_context.h"
#include "include/cef_request_context_handler.h"
#include "ui/Preferences.h"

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

  // Preferences (ContextPreferences.cc): shared with the contexts made
  // over this one; a change reaches the views of all of them.
  bool HasPreference(const CefString& name) override;
  CefRefPtr<CefValue> GetPreference(const CefString& name) override;
  CefRefPtr<CefDictionaryValue> GetAllPreferences(bool include_defaults) override;
  bool CanSetPreference(const CefString& name) override;
  bool SetPreference(const CefString& name, CefRefPtr<CefValue> value,
                     CefString& error) override;
  // The preferences of `context` (null: the global one) onto a new view.
  static void ApplyPreferences(CefRefPtr<CefRequestContext> context, WebKitSettings* settings);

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
  std::shared_ptr<Preferences> preferences_ = std::make_shared<Preferences>();
  static std::shared_ptr<Preferences> PreferencesOf(CefRefPtr<CefRequestContext> context);

  IMPLEMENT_REFCOUNTING(WebRequestContext);
  DISALLOW_COPY_AND_ASSIGN(WebRequestContext);
};

}  // namespace cef_webkit
