// The page's accessibility tree, computed in the web process: a script in
// the frame's isolated world walks the DOM, gives each node a role and a
// name, and reports the whole tree again after every change of the
// document (a MutationObserver) and each focus change, as the framework's
// tree-change events in JSON.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace cef_webkit {

class PageAccessibility {
 public:
  // Starts the reports for `frame`'s current document; `report` gets each
  // JSON text with `data`.
  static void Install(WebKitFrame* frame, WebKitScriptWorld* world,
                      void (*report)(const char* json, gpointer data), gpointer data,
                      GDestroyNotify free_data);
  // Stops them (the observer is disconnected).
  static void Uninstall(WebKitFrame* frame, WebKitScriptWorld* world);
};

}  // namespace cef_webkit
