// Switches and process type of the plug-in processes.
#pragma once

namespace cef_framework {

// Browser process: "path;mime[,path;mime...]".
extern const char kRegisterPluginsSwitch[];
// The helper process that hosts one plug-in.
extern const char kPpapiProcessType[];
// Plug-in process: the plug-in to load.
extern const char kPluginPathSwitch[];
// Renderer: the broker's socket, when plug-ins are registered.
extern const char kPluginBrokerSwitch[];

}  // namespace cef_framework
