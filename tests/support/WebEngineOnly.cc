// Linked into test programs whose cases need the web engine: the loader
// picks it unless the run names another. Set while the program loads, before
// any thread reads the environment.
#include <cstdlib>

namespace {
[[maybe_unused]] const bool g_web_engine = setenv("VANTIR_BROWSER_ENGINE", "webkit", 0) == 0;
}  // namespace
