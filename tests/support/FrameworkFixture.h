// Loads the framework once per test program (without initialising it) and
// gives the program a fresh HOME, so nothing touches the user's folders.
#pragma once

#include "gtest/gtest.h"

namespace vantir_test {

class FrameworkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
};

}  // namespace vantir_test
