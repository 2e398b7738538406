// The helper program's sub-processes over this engine. Renderers are the
// engine's own web processes now, so a renderer started as the helper is
// refused with a logged line; GPU and utility processes have nothing to do.
#pragma once

#include "include/cef_app.h"

namespace cef_webkit {

class HelperProcess {
 public:
  // -1 for the browser process (no --type), else the sub-process's exit code.
  static int Execute(const CefMainArgs& args, CefRefPtr<CefApp> application);
};

}  // namespace cef_webkit
