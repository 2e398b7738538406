/*
 * Holds the one definition of each plug-in switch and process type string.
 */
#include "framework/plugin/PluginSwitches.h"

namespace cef_framework {

const char kRegisterPluginsSwitch[] = "register-pepper-plugins";
const char kPpapiProcessType[] = "ppapi";
const char kPluginPathSwitch[] = "plugin-path";
const char kPluginBrokerSwitch[] = "plugin-broker";

}  // namespace cef_framework
