/*
 * Checks the switch for crash reporting, an environment variable read anew at each call, and the
 * key table that accepts values only while the switch is on. The tests change process-wide state,
 * so the fixture empties the table and unsets the variable after each of them.
 */
#include <cstdlib>
#include <map>
#include <string>

#include "gtest/gtest.h"
#include "include/cef_crash_util.h"
#include "testing/ServicesTestHooks.h"

namespace {

class CrashKeysTest : public testing::Test {
 protected:
  void TearDown() override {
    // Clearing a key is itself a set call, which is ignored while reporting is off, so it has to
    // be on first.
    setenv("PLATFORM_CRASH_REPORTING", "1", 1);
    for (const auto& entry : cef_testing::CrashKeys()) CefSetCrashKeyValue(entry.first, "");
    unsetenv("PLATFORM_CRASH_REPORTING");
  }
};

// The value must equal "1" exactly: "11" rules out a prefix match and " 1" rules out number
// parsing that skips blanks. A null value stands for an unset variable.
TEST_F(CrashKeysTest, OnlyTheValueOneTurnsReportingOn) {
  const struct {
    const char* value;
    bool enabled;
  } kCases[] = {{nullptr, false}, {"", false}, {"0", false}, {"true", false},
                {"11", false},    {" 1", false}, {"1", true}};
  for (const auto& test : kCases) {
    if (test.value) {
      setenv("PLATFORM_CRASH_REPORTING", test.value, 1);
    } else {
      unsetenv("PLATFORM_CRASH_REPORTING");
    }
    EXPECT_EQ(test.enabled, CefCrashReportingEnabled()) << (test.value ? test.value : "(unset)");
  }
}

TEST_F(CrashKeysTest, KeysAreKeptOnlyWhileReportingIsOn) {
  unsetenv("PLATFORM_CRASH_REPORTING");
  CefSetCrashKeyValue("testkey_small1", "ignored");
  EXPECT_TRUE(cef_testing::CrashKeys().empty());

  setenv("PLATFORM_CRASH_REPORTING", "1", 1);
  CefSetCrashKeyValue("testkey_small1", "value1_small_browser");
  CefSetCrashKeyValue("testkey_large2", "value2_large_browser");
  CefSetCrashKeyValue("testkey_small1", "replaced");
  // A key without a name is dropped, so the expected map has two entries after four calls.
  CefSetCrashKeyValue("", "no name");
  const std::map<std::string, std::string> expected = {{"testkey_large2", "value2_large_browser"},
                                                       {"testkey_small1", "replaced"}};
  EXPECT_EQ(expected, cef_testing::CrashKeys());

  // An empty value clears the key.
  CefSetCrashKeyValue("testkey_small1", "");
  // The other key is checked too, to show that clearing touches one entry and not the table.
  EXPECT_EQ(1U, cef_testing::CrashKeys().count("testkey_large2"));
  EXPECT_EQ(0U, cef_testing::CrashKeys().count("testkey_small1"));
}

}  // namespace
