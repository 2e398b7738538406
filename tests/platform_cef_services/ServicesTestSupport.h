// The framework tests' helpers serve the services tests too, with a few of
// their own: the engine's expiry limit, and the cookie tool for restarts.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../platform_cef/CefTestSupport.h"

namespace services_test {
using namespace cef_test;

// The expiry a cookie set to expire at `seconds` comes back with. The
// engine's database keeps 32-bit times, so the engine keeps no later expiry
// than 2038-01-19 03:14:07 UTC.
inline long long StoredExpiry(long long seconds) {
  return std::min(seconds, 2147483647LL);
}

struct ToolRun {
  int status = -1;
  std::string output;
};

// Runs the cookie tool (a program of its own: two runs are a restart) with
// `args`, under `umask_value` when it is not negative.
ToolRun RunCookieTool(const std::vector<std::string>& args, int umask_value = -1);

}  // namespace services_test
