// Requests of the client's own schemes: the engine asks for them on the UI
// thread; a worker drives the client's scheme handler on the IO thread and
// the answer goes back to the engine on the UI thread.
#pragma once

#include <webkit2/webkit2.h>

namespace cef_webkit {

// UI thread, once per web context: every custom scheme the client
// registered (other than the engine's own) is served by its factories.
void ServeCustomSchemes(WebKitWebContext* web_context);

}  // namespace cef_webkit
