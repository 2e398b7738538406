// The renderer runtime's entry, free of engine headers: the program's side
// and the web process's side of the engine cannot share one translation unit.
#pragma once

#include "include/cef_app.h"

namespace cef_webkit {

// `extension` is the WebKitWebExtension, `data` its initialisation GVariant.
bool StartRendererRuntime(void* extension, void* data, CefRefPtr<CefApp> app);

}  // namespace cef_webkit
