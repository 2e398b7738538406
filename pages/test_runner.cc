#include "test_runner.h"

namespace client {
namespace test_runner {

void RegisterSchemeHandlers() {}

// The test pages are not built yet; a chosen test does nothing.
void RunTest(CefRefPtr<CefBrowser>, int) {}

}  // namespace test_runner
}  // namespace client
