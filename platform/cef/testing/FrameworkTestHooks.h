// What tests may read back from the loaded framework.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cef_testing {

bool IsFrameworkLoaded();

// Every custom scheme registered so far, in order, with its option bits;
// empty when no framework is loaded.
std::vector<std::pair<std::string, int>> RegisteredCustomSchemes();

}  // namespace cef_testing
