// Context menus over the engine: the engine's proposed menu becomes the
// framework's menu model with the engine's entries, the client's context
// menu handler completes it, and a GTK menu made from the model is shown.
// The menu shown last in each browser stays readable for tests until the
// next one. UI thread only.
#pragma once

#include <json/json.h>
#include <webkit2/webkit2.h>

#include <string>

namespace cef_webkit {

class WebBrowser;

class ContextMenus {
 public:
  // The view's "context-menu" signal; the engine itself never shows one.
  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                WebKitHitTestResult* hit, gpointer browser);
  // Right-clicks the browser's view at (x, y) as a user would.
  static bool Open(WebBrowser* browser, int x, int y, std::string* error);
  // The last menu: "shown" and its "items" (id, label, type, checked,
  // enabled, group, and a submenu's "items"); null before any.
  static Json::Value Describe(int browser_id);
  // Chooses the item of the last menu with that id, as a click would.
  static bool Choose(int browser_id, int command_id, std::string* error);
  // Runs the engine's own "inspect element" of the last menu, when it was
  // opened at (x, y); false when there is none.
  static bool InspectElementAt(int browser_id, int x, int y);
  // The browser is gone.
  static void Forget(int browser_id);
};

}  // namespace cef_webkit
