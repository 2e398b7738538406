// One line on standard error for refused calls and stand-in problems. The
// stand-ins are shared libraries of their own, so they do not use the
// program's logger.
#pragma once

#include <string>

namespace platform {

void LogPlatformError(const char* component, const std::string& message);

}  // namespace platform
