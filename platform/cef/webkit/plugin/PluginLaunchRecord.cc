// Over the engine, plug-in processes are recorded with the web processes'
// launches; the broker reaps them itself.
#include "framework/plugin/PluginLaunchRecord.h"

#include "ui/BrowserList.h"

namespace cef_framework {

void RecordPluginLaunch(std::shared_ptr<ChildProcess> /*child*/,
                        const std::vector<std::string>& argv) {
  cef_webkit::BrowserList::Get().AddLaunch(argv);
}

}  // namespace cef_framework
