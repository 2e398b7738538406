// The handler of a request context: its cookie store and plug-in policy
// (browser process).
#pragma once

#include "include/cef_base.h"
#include "include/cef_cookie.h"
#include "include/cef_request_context.h"
#include "include/cef_web_plugin.h"
#include "include/internal/cef_types_browser.h"

class CefRequestContextHandler : public virtual CefBaseRefCounted {
 public:
  // UI thread, once the context exists.
  virtual void OnRequestContextInitialized(CefRefPtr<CefRequestContext> /*request_context*/) {}
  // Any thread. Null: the context's own store.
  virtual CefRefPtr<CefCookieManager> GetCookieManager() { return nullptr; }
  // Any thread. A page is about to load a plug-in for `mime_type` under
  // `*plugin_policy`; true when the handler changed the policy.
  virtual bool OnBeforePluginLoad(const CefString& /*mime_type*/, const CefString& /*plugin_url*/,
                                  bool /*is_main_frame*/, const CefString& /*top_origin_url*/,
                                  CefRefPtr<CefWebPluginInfo> /*plugin_info*/,
                                  cef_plugin_policy_t* /*plugin_policy*/) {
    return false;
  }
};
