/*
 * Reads the plug-in list from the command line switch and walks a visitor through it on the UI
 * thread. Nothing is cached: each visit parses the switch again when its task runs.
 */
#include "ui/WebPluginInfo.h"

#include "framework/FrameworkContext.h"
#include "framework/browser/FunctionTask.h"
#include "framework/plugin/PluginSwitches.h"

namespace cef_webkit {

std::vector<cef_framework::PluginRegistration> WebPluginInfo::Registered() {
  CefRefPtr<cef_framework::CommandLineImpl> line =
      cef_framework::FrameworkContext::Get().global_command_line().Get();
  if (!line) return {};
  return cef_framework::PluginRegistry::Parse(
      line->GetSwitchValue(cef_framework::kRegisterPluginsSwitch).ToString());
}

void WebPluginInfo::Visit(CefRefPtr<CefWebPluginInfoVisitor> visitor) {
  if (!visitor) return;
  cef_framework::PostFunction(TID_UI, [visitor] {
    const std::vector<cef_framework::PluginRegistration> plugins = Registered();
    const int total = static_cast<int>(plugins.size());
    for (int i = 0; i < total; ++i) {
      // The visitor ends the walk by returning false. With no registrations it is never called.
      if (!visitor->Visit(new WebPluginInfo(plugins[i]), i, total)) break;
    }
  });
}

}  // namespace cef_webkit
