#include "PlatformLog.h"

#include <cstdio>

namespace platform {

void LogPlatformError(const char* component, const std::string& message) {
  // One fprintf per line keeps lines from different threads whole.
  std::fprintf(stderr, "[%s] %s\n", component, message.c_str());
}

}  // namespace platform
