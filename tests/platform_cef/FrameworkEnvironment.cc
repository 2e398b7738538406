// Loads the framework for the whole program, without initialising it.
#include "gtest/gtest.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

class FrameworkEnvironment : public testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(loader_.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH)); }

 private:
  CefTestingLibraryLoader loader_;
};

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

}  // namespace
