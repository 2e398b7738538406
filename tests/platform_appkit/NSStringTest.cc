/*
 * Pins down the string behaviour that callers rely on: path splitting and joining, number parsing,
 * UTF-8 decoding, comparison and case. Inputs are C strings wrapped by S, and results are mostly
 * read back through UTF8String and compared by content. The strings come from a convenience
 * constructor and are not released by the tests, so the fixture keeps an autorelease pool open
 * around each test body.
 */
#include <string>

#include "Foundation/Foundation.h"
#include "gtest/gtest.h"

namespace {

NSString* S(const char* text) { return NSString::stringWithUTF8String(text); }

class NSStringTest : public ::testing::Test {
 protected:
  // The pool must exist before the test body makes its first string, and closing it in the
  // destructor ends the life of the strings it holds.
  NSStringTest() : pool_(new NSAutoreleasePool) {}
  ~NSStringTest() override { pool_->release(); }

 private:
  NSAutoreleasePool* pool_;
};

struct PathCase {
  const char* path;
  const char* last_component;
  const char* without_last;
};

// Trailing slashes are ignored and a run of slashes separates like one, so "a//b//" splits into
// "b" and "a". The root is its own last component and its own parent, while a bare name has an
// empty parent.
const PathCase kPathCases[] = {
    {"/tmp/scratch.tiff", "scratch.tiff", "/tmp"},
    {"/tmp/lock/", "lock", "/tmp"},
    {"/tmp/", "tmp", "/"},
    {"/tmp", "tmp", "/"},
    {"/", "/", "/"},
    {"scratch.tiff", "scratch.tiff", ""},
    {"a//b//", "b", "a"},
    {"", "", ""},
    {"/Users/x/Vantir.app/Contents/MacOS/Vantir", "Vantir", "/Users/x/Vantir.app/Contents/MacOS"},
};

TEST_F(NSStringTest, PathComponents) {
  for (const auto& c : kPathCases) {
    EXPECT_STREQ(c.last_component, S(c.path)->lastPathComponent()->UTF8String()) << c.path;
    EXPECT_STREQ(c.without_last, S(c.path)->stringByDeletingLastPathComponent()->UTF8String())
        << c.path;
  }
}

TEST_F(NSStringTest, AppendingPathComponentsJoinsWithOneSlash) {
  const struct {
    const char* base;
    const char* component;
    const char* joined;
  } cases[] = {
      {"/tmp", "file", "/tmp/file"},
      {"/tmp/", "file", "/tmp/file"},
      {"/", "file", "/file"},
      {"", "file", "file"},
      {"/tmp", "/file/", "/tmp/file"},
      {"/tmp", "", "/tmp"},
      {"dir with spaces", "a b", "dir with spaces/a b"},
  };
  // Extra slashes on either side are absorbed, and an empty base or component adds no slash: ""
  // and "file" give "file", not "/file".
  for (const auto& c : cases) {
    EXPECT_STREQ(c.joined, S(c.base)->stringByAppendingPathComponent(S(c.component))->UTF8String())
        << c.base << " + " << c.component;
  }
}

TEST_F(NSStringTest, IntValueReadsTheLeadingNumber) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42},
      {"  -17abc", -17},
      {"+8", 8},
      {"abc", 0},
      {"", 0},
      {"1280,720", 1280},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  // Leading spaces and a sign are accepted, and reading stops at the first character that is no
  // digit, so "1280,720" gives 1280. Text without a number gives 0, and values beyond the int
  // range stop at its limits.
  for (const auto& c : cases) EXPECT_EQ(c.value, S(c.text)->intValue()) << c.text;
}

TEST_F(NSStringTest, LengthCountsUtf16UnitsAndInvalidUtf8GivesNil) {
  EXPECT_EQ(0U, NSString::string()->length());
  EXPECT_EQ(3U, S("abc")->length());
  // U+00FC, U+4E2D and U+1F600 (outside the basic plane: two units).
  EXPECT_EQ(4U, S("\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80")->length());
  EXPECT_EQ(nil, S("\xc0\xaf"));  // overlong "/"
  EXPECT_EQ(nil, S("\xff"));
  EXPECT_EQ(nil, S(nullptr));
  // These are the first two bytes of a three-byte character, so input cut off in the middle is
  // refused as a whole.
  EXPECT_EQ(nil, (new NSString)->initWithUTF8String("\xe4\xb8"));
}

TEST_F(NSStringTest, ComparisonsAndCase) {
  EXPECT_TRUE(S("zh-Hans-CN")->lowercaseString()->isEqualToString(S("zh-hans-cn")));
  EXPECT_FALSE(S("a")->isEqualToString(nil));
  EXPECT_TRUE(S("Vantir.app")->hasSuffix(S(".app")));
  EXPECT_FALSE(S("app")->hasSuffix(S(".app")));
  EXPECT_TRUE(S("urlpath=x")->hasPrefix(S("urlpath=")));
  // An empty prefix does not match, unlike the usual rule for C++ strings.
  EXPECT_FALSE(S("abc")->hasPrefix(S("")));
  EXPECT_STREQ("ab", S("a")->stringByAppendingString(S("b"))->UTF8String());
  EXPECT_TRUE(S("x")->isEqual(S("x")));
  // Equal strings must hash alike even as separate objects, or lookups in hashed collections would
  // miss them.
  EXPECT_EQ(S("x")->hash(), S("x")->hash());
}

}  // namespace
