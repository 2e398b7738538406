// The handler of every request context the window manager makes: forces the
// player plug-in's policy, blocks cookies when asked to, loads the
// extensions named on the command line and registers them with the window
// manager.
#pragma once

#include "include/cef_extension_handler.h"
#include "include/cef_request_context_handler.h"

namespace client {

class ClientRequestContextHandler : public CefRequestContextHandler, public CefExtensionHandler {
 public:
  // Reads the command line once.
  ClientRequestContextHandler();

  // CefRequestContextHandler
  void OnRequestContextInitialized(CefRefPtr<CefRequestContext> request_context) override;
  CefRefPtr<CefCookieManager> GetCookieManager() override { return blocking_manager_; }
  bool OnBeforePluginLoad(const CefString& mime_type, const CefString& plugin_url,
                          bool is_main_frame, const CefString& top_origin_url,
                          CefRefPtr<CefWebPluginInfo> plugin_info,
                          cef_plugin_policy_t* plugin_policy) override;

  // CefExtensionHandler
  void OnExtensionLoaded(CefRefPtr<CefExtension> extension) override;
  CefRefPtr<CefBrowser> GetActiveBrowser(CefRefPtr<CefExtension> extension,
                                         CefRefPtr<CefBrowser> browser,
                                         bool include_incognito) override;

 private:
  CefRefPtr<CefCookieManager> blocking_manager_;

  IMPLEMENT_REFCOUNTING(ClientRequestContextHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientRequestContextHandler);
};

}  // namespace client
