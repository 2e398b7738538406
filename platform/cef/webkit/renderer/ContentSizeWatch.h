// The size of the main document's content, watched for auto-resize: a
// script in the frame's isolated world (the page never sees it) measures
// the document whenever its root or body changes size and reports each new
// size. Width is the document's scroll width (never less than the view's);
// height is the root element's own height, so it follows content that
// shrinks too.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace cef_webkit {

class ContentSizeWatch {
 public:
  // Starts the reports for `frame`'s current document; `report` gets each
  // new size with `data`.
  static void Install(WebKitFrame* frame, WebKitScriptWorld* world,
                      void (*report)(int width, int height, gpointer data), gpointer data,
                      GDestroyNotify free_data);
  // Stops them.
  static void Uninstall(WebKitFrame* frame, WebKitScriptWorld* world);
};

}  // namespace cef_webkit
