// The renderer side in one of the engine's web processes: started by the
// web-process extension with the program's renderer application, it gives
// every page a RendererPage and calls the application's process-wide
// hooks. Renderer main thread only.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <map>
#include <string>

#include "include/cef_app.h"

namespace cef_webkit {

class RendererPage;

class RendererRuntime {
 public:
  // False (logged) for initialisation data the program did not write.
  static bool Start(WebKitWebExtension* extension, GVariant* data, CefRefPtr<CefApp> app);
  // Null outside a web process.
  static RendererRuntime* Get();

  CefRefPtr<RendererPage> FindPage(guint64 page_id);
  WebKitScriptWorld* isolated_world() const { return isolated_world_; }
  // The secret of the request tags; "" when the program runs no proxy.
  const std::string& tag_secret() const { return tag_secret_; }

 private:
  RendererRuntime(WebKitWebExtension* extension, CefRefPtr<CefApp> app);

  static void OnPageCreated(WebKitWebExtension* extension, WebKitWebPage* page, gpointer self);
  static void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page,
                                    WebKitFrame* frame, gpointer self);
  static void OnPageGone(gpointer self, GObject* page);

  WebKitWebExtension* const extension_;
  const CefRefPtr<CefApp> app_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  WebKitScriptWorld* isolated_world_ = nullptr;
  std::map<guint64, CefRefPtr<RendererPage>> pages_;
  std::map<GObject*, guint64> page_ids_;
  std::string tag_secret_;
};

}  // namespace cef_webkit
