// Loads the framework for the whole program, without initialising it.
#include "gtest/gtest.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

// Never deleted: the framework stays mapped until the process exits, so the
// extensions registered by tests never outlive their code.
CefTestingLibraryLoader* g_loader = nullptr;

class ScriptEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    g_loader = new CefTestingLibraryLoader();
    ASSERT_TRUE(g_loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
  }
};

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new ScriptEnvironment);

}  // namespace
