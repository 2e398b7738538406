// The context that browsers load in: the global one, or one made with its
// own handler (sharing the global storage, or with a cache folder of its
// own). Extensions load into a context.
#pragma once

#include "include/cef_base.h"
#include "include/cef_values.h"

class CefExtension;
class CefExtensionHandler;
class CefRequestContextHandler;

struct CefRequestContextSettings {
  size_t size = sizeof(CefRequestContextSettings);
  // Empty: storage in memory only.
  CefString cache_path;
};

class CefRequestContext : public virtual CefBaseRefCounted {
 public:
  // Null while the framework is not running.
  static CefRefPtr<CefRequestContext> GetGlobalContext();
  // The handler hears OnRequestContextInitialized on the UI thread after the
  // call returns.
  static CefRefPtr<CefRequestContext> CreateContext(const CefRequestContextSettings& settings,
                                                    CefRefPtr<CefRequestContextHandler> handler);
  // A context over the storage of `other`.
  static CefRefPtr<CefRequestContext> CreateContext(CefRefPtr<CefRequestContext> other,
                                                    CefRefPtr<CefRequestContextHandler> handler);

  virtual bool IsGlobal() = 0;
  virtual CefRefPtr<CefRequestContextHandler> GetHandler() = 0;
  virtual CefString GetCachePath() = 0;

  // UI thread. Loads the extension in `root_directory`; with no `manifest`
  // its manifest.json is read from there. `handler` hears the outcome.
  virtual void LoadExtension(const CefString& root_directory,
                             CefRefPtr<CefDictionaryValue> manifest,
                             CefRefPtr<CefExtensionHandler> handler) = 0;
  // UI thread. Null for an identifier this context did not load.
  virtual CefRefPtr<CefExtension> GetExtension(const CefString& extension_id) = 0;

  // Preferences, by dotted name ("webkit.webprefs.javascript_enabled"). UI
  // thread. Only registered names exist; a context without preferences has
  // none.
  virtual bool HasPreference(const CefString& /*name*/) { return false; }
  // The value in effect; null for a name not registered.
  virtual CefRefPtr<CefValue> GetPreference(const CefString& /*name*/) { return nullptr; }
  // A tree of dictionaries by the names' parts; without defaults only the
  // values that were set. Null for a context without preferences.
  virtual CefRefPtr<CefDictionaryValue> GetAllPreferences(bool /*include_defaults*/) {
    return nullptr;
  }
  virtual bool CanSetPreference(const CefString& /*name*/) { return false; }
  // A null value restores the default. False, with `error` saying why, for
  // a name not registered or a value of another type.
  virtual bool SetPreference(const CefString& name, CefRefPtr<CefValue> /*value*/,
                             CefString& error) {
    error = "Trying to modify an unregistered preference: " + name.ToString();
    return false;
  }
};
