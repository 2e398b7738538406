// The helper process of type "ppapi": loads the plug-in named by the switch
// "plugin-path" through the plug-in host and serves the broker's channel
// until it closes. Messages are handled in order on the channel's reader.
#pragma once

#include "framework/CommandLineImpl.h"

namespace cef_framework {

class PluginProcessMain {
 public:
  // The process's exit code; `channel_fd` -1 when the channel is missing
  // (the process then ends at once with 0).
  static int Run(CefRefPtr<CommandLineImpl> line, int channel_fd);
};

}  // namespace cef_framework
