// Where a started plug-in process is recorded: the framework library keeps
// its list of the helpers it started (the engine's launch list) and defines
// this once. Called on the IO thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/browser/ChildProcess.h"

namespace cef_framework {

// `child` is null when the process could not be started.
void RecordPluginLaunch(std::shared_ptr<ChildProcess> child, const std::vector<std::string>& argv);

}  // namespace cef_framework
