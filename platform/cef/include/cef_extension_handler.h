// Outcomes of extension loads and the browsers extensions reach (browser
// process, UI thread).
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_extension.h"
#include "include/internal/cef_types_browser.h"

class CefExtensionHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnExtensionLoadFailed(cef_errorcode_t /*result*/) {}
  virtual void OnExtensionLoaded(CefRefPtr<CefExtension> /*extension*/) {}
  virtual void OnExtensionUnloaded(CefRefPtr<CefExtension> /*extension*/) {}
  // The browser an extension's calls act on when they name none.
  virtual CefRefPtr<CefBrowser> GetActiveBrowser(CefRefPtr<CefExtension> /*extension*/,
                                                 CefRefPtr<CefBrowser> /*browser*/,
                                                 bool /*include_incognito*/) {
    return nullptr;
  }
  virtual bool CanAccessBrowser(CefRefPtr<CefExtension> /*extension*/,
                                CefRefPtr<CefBrowser> /*browser*/, bool /*include_incognito*/,
                                CefRefPtr<CefBrowser> /*target_browser*/) {
    return true;
  }
};
