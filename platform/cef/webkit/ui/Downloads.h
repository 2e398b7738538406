// Downloads over the engine: each of the engine's downloads becomes a
// framework download item for the page's browser; the client's download
// handler chooses its destination (or the framework's save dialog does) and
// hears its progress, completion or cancellation. UI thread.
#pragma once

#include <webkit2/webkit2.h>

namespace cef_webkit {

class Downloads {
 public:
  // Once per engine context.
  static void Attach(WebKitWebContext* web_context);
  static void Detach(WebKitWebContext* web_context);
};

}  // namespace cef_webkit
