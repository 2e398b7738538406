// The benchmark's module for the engine's web processes: the product's own
// renderer application, and beside it a bare answer to "bench.ping" user
// messages, with no framework code on the path, as the floor to measure
// the page bridge against.
#include <webkit2/webkit-web-extension.h>

#include "ClientAppRenderer.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

const char kPing[] = "bench.ping";
const char kPong[] = "bench.pong";

gboolean OnPageMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kPing) != 0) return FALSE;
  webkit_user_message_send_reply(message, webkit_user_message_new(kPong, nullptr));
  return TRUE;
}

// Runs before the extension's own "page-created" handlers, so the ping
// handler is the page's first.
gboolean OnPageCreated(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count >= 2 && G_VALUE_HOLDS(&values[1], WEBKIT_TYPE_WEB_PAGE)) {
    g_signal_connect(g_value_get_object(&values[1]), "user-message-received",
                     G_CALLBACK(OnPageMessage), nullptr);
  }
  return TRUE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CefApp* vantir_create_renderer_app(
    const char* framework_path) {
  // This module's own copy of the wrapper needs the framework too.
  static CefTestingLibraryLoader loader;
  loader.LoadFrom(framework_path);
  static const gulong hook = g_signal_add_emission_hook(
      g_signal_lookup("page-created", WEBKIT_TYPE_WEB_EXTENSION), 0, OnPageCreated, nullptr,
      nullptr);
  (void)hook;
  CefApp* app = new client::ClientAppRenderer();
  app->AddRef();
  return app;
}
