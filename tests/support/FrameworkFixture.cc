#include "FrameworkFixture.h"

#include <stdlib.h>

#include <string>

#include "testing/CefTestingLibraryLoader.h"

namespace vantir_test {

namespace {

// Runs before main: the configuration reader looks at HOME and the
// preferred languages at first use.
const std::string kHome = [] {
  char pattern[] = "/tmp/vantir-test-home-XXXXXX";
  const char* home = mkdtemp(pattern);
  if (home) setenv("HOME", home, 1);
  setenv("PLATFORM_PREFERRED_LANGUAGES", "en-US", 1);
  return std::string(home ? home : "");
}();

}  // namespace

void FrameworkTest::SetUpTestSuite() {
  static CefTestingLibraryLoader* loader = [] {
    auto* l = new CefTestingLibraryLoader();
    return l->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH) ? l : nullptr;
  }();
  ASSERT_NE(nullptr, loader) << "framework library not loadable: " << CEF_FRAMEWORK_LIBRARY_PATH;
}

}  // namespace vantir_test
