// The engine program initialises the framework once, with a cache folder and
// an application that registers custom schemes; no web view exists before
// its tests make one.
#pragma once

#include <string>

namespace services_test {

struct SchemeCase {
  const char* name;
  int options;
};

// The schemes the application registered.
extern const SchemeCase kRegisteredSchemes[];
extern const size_t kRegisteredSchemeCount;

}  // namespace services_test
