// The plug-in process types over the engine: the helper's "ppapi" process
// runs the framework's plug-in process; the engine's web processes learn
// from their command line where the broker listens and which types it hosts.
#pragma once

#include "framework/CommandLineImpl.h"

namespace cef_webkit {

class PluginProcesses {
 public:
  // The helper's plug-in process: its exit code.
  static int RunPluginProcess(CefRefPtr<cef_framework::CommandLineImpl> own);
  // Program: what a web process's command line carries for its embeds.
  static void AppendRendererSwitches(CefRefPtr<cef_framework::CommandLineImpl> line);
};

// Web process: the registered MIME types, lower case, from its command line.
extern const char kPluginMimeTypesSwitch[];

}  // namespace cef_webkit
