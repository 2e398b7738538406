// Loads the framework for the whole program, without initialising it.
#include "gtest/gtest.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

// Never deleted: the framework stays mapped until the process exits. The
// loader tests cover unloading; an unload at exit would only meet statics of
// the library that are already gone.
CefTestingLibraryLoader* g_loader = nullptr;

class LoadedEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    g_loader = new CefTestingLibraryLoader();
    ASSERT_TRUE(g_loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
  }
};

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new LoadedEnvironment);

}  // namespace
