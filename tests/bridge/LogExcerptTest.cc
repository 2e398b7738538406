/*
 * Checks LogExcerpt through one table: texts up to 1024 bytes come back whole apart from token
 * values, longer ones are cut and name their original length.
 */
#include "LogExcerpt.h"

#include <string>

#include <gtest/gtest.h>

namespace client {
namespace {

TEST(LogExcerptTest, LongTextsAreCutAndCarryTheirLength) {
  const std::string kCut = "... (";
  struct Case {
    const char* name;
    std::string text;
    std::string excerpt;
  };
  const std::string a1024(1024, 'a');
  const std::string a1023(1023, 'a');
  const std::string e_acute = "\xC3\xA9";
  const Case cases[] = {
      {"short", "echo:hello", "echo:hello"},
      {"empty", "", ""},
      {"exactly the bound", a1024, a1024},
      {"one past the bound", a1024 + "b", a1024 + kCut + "1025 bytes)"},
      {"a megabyte", std::string(1 << 20, 'x'), std::string(1024, 'x') + kCut + "1048576 bytes)"},
      // A two-byte character across the bound is left out whole.
      {"character across the bound", a1023 + e_acute + "zz", a1023 + kCut + "1027 bytes)"},
      {"token redacted", "echo:urlpath=x&token=SECRET&y", "echo:urlpath=x&token&y"},
      {"token value past the bound", a1024.substr(0, 1014) + "&token=SECRET" + std::string(50, 'c'),
       a1024.substr(0, 1014) + "&token" + kCut + "1077 bytes)"},
  };
  // In the last row 1014 + 13 + 50 bytes make 1077. Without its value the text has only 1020
  // bytes, yet the suffix is expected: the original length decides on the cut.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string excerpt = LogExcerpt(c.text);
    EXPECT_EQ(c.excerpt, excerpt);
    // 32 covers the longest suffix: 5 for "... (", 20 digits of a 64-bit size and 7 for " bytes)".
    EXPECT_LE(excerpt.size(), kLogExcerptBytes + 32);
    EXPECT_EQ(std::string::npos, excerpt.find("SECRET"));
  }
}

}  // namespace
}  // namespace client
