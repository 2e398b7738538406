/*
 * Passes the child, which may be null, and its arguments on to the browser registry.
 */
#include "framework/plugin/PluginLaunchRecord.h"

#include "framework/browser/BrowserRegistry.h"

namespace cef_framework {

void RecordPluginLaunch(std::shared_ptr<ChildProcess> child, const std::vector<std::string>& argv) {
  BrowserRegistry::Get().AddChild(std::move(child), argv);
}

}  // namespace cef_framework
