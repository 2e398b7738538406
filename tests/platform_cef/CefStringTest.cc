/*
 * Checks that CefString keeps its text as UTF-16 and converts it from and to UTF-8 and wide
 * strings. A table of UTF-8 inputs goes through one parameterised test that compares the stored
 * units, the length and the text read back. Malformed input is never refused: it turns into
 * U+FFFD, either on the way in or when read out. The remaining tests cover null pointers,
 * assignment and ordering.
 */
#include <map>
#include <string>

#include "gtest/gtest.h"
#include "include/internal/cef_string.h"

namespace {

struct Utf8Case {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string utf8;
  std::u16string utf16;
  std::string back;  // UTF-8 read back: the input, with U+FFFD for bad bytes
};

// Must stay above kUtf8Cases, which copies it while both are being initialised in order of
// definition.
const std::string kReplacement = "\xEF\xBF\xBD";

class CefStringUtf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(CefStringUtf8Test, ConvertsAndReadsBack) {
  const Utf8Case& c = GetParam();
  const CefString text(c.utf8);
  EXPECT_EQ(c.utf16, text.ToString16());
  // The length counts UTF-16 units, so the four-byte character in the table has length 2.
  EXPECT_EQ(c.utf16.size(), text.length());
  EXPECT_EQ(c.back, text.ToString());
  // A C string ends at its first NUL, so the embedded_nul case would be cut to "a" here.
  if (c.utf8.find('\0') == std::string::npos) {
    EXPECT_EQ(text, CefString(c.utf8.c_str()));
  }
}

// A sequence cut short gives one U+FFFD for the bytes that fitted so far: E2 82 becomes one. Bytes
// that can never start or continue a valid character are replaced singly, so ED A0 80 becomes
// three.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", u"", ""},
    {"ascii", "abc", u"abc", "abc"},
    {"two_byte", "\xC3\xA9", u"\u00E9", "\xC3\xA9"},
    {"three_byte", "\xE2\x82\xAC", u"\u20AC", "\xE2\x82\xAC"},
    {"four_byte_pair", "\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"stray_continuation", "a\x80" "b", u"a\uFFFDb", "a" + kReplacement + "b"},
    {"invalid_lead", "\xFF", u"\uFFFD", kReplacement},
    {"truncated_at_end", "\xE2\x82", u"\uFFFD", kReplacement},
    {"truncated_before_ascii", "\xE2\x82x", u"\uFFFDx", kReplacement + "x"},
    {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD", kReplacement + kReplacement},
    {"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD",
     kReplacement + kReplacement + kReplacement},
    {"past_max_code_point", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD",
     kReplacement + kReplacement + kReplacement + kReplacement},
    {"embedded_nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
};

INSTANTIATE_TEST_SUITE_P(Cases, CefStringUtf8Test, testing::ValuesIn(kUtf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(CefStringTest, WideTextIsCodePoints) {
  const CefString text(std::wstring(L"a\U0001F600"));
  EXPECT_EQ(u"a\U0001F600", text.ToString16());
  EXPECT_EQ(3U, text.length());
  EXPECT_EQ(std::wstring(L"a\U0001F600"), text.ToWString());
  EXPECT_EQ("a\xF0\x9F\x98\x80", text.ToString());

  // A surrogate value and a value past 0x10FFFF are not characters, so each becomes one U+FFFD.
  const wchar_t invalid[] = {L'x', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
  EXPECT_EQ(u"x\uFFFD\uFFFD", CefString(invalid).ToString16());
}

TEST(CefStringTest, LoneSurrogatesReadBackAsReplacement) {
  // An unpaired surrogate is accepted when stored and replaced only when the text is converted.
  const CefString high(std::u16string(u"a") + char16_t(0xD83D));
  EXPECT_EQ("a" + kReplacement, high.ToString());
  EXPECT_EQ(std::wstring(L"a\uFFFD"), high.ToWString());
  const CefString low(std::u16string(1, char16_t(0xDE00)) + u"b");
  EXPECT_EQ(kReplacement + "b", low.ToString());
}

TEST(CefStringTest, NullPointersAreEmpty) {
  // The casts pick the constructor; a bare nullptr would fit several.
  EXPECT_TRUE(CefString(static_cast<const char*>(nullptr)).empty());
  EXPECT_TRUE(CefString(static_cast<const wchar_t*>(nullptr)).empty());
  EXPECT_TRUE(CefString(static_cast<const char16_t*>(nullptr)).empty());
}

TEST(CefStringTest, AssignsComparesAndOrders) {
  CefString text;
  text = "switch";
  EXPECT_TRUE(text == "switch");
  EXPECT_TRUE(text != "Switch");
  const std::string narrow = text;
  EXPECT_EQ("switch", narrow);
  EXPECT_EQ(std::u16string(u"switch"), text.c_str());

  text = std::u16string(u"b");
  // The keys come from narrow, UTF-16 and wide text and are listed out of order, so the loop sees
  // 1, 2, 3 only if they sort by content.
  std::map<CefString, int> ordered = {{"c", 3}, {text, 2}, {std::wstring(L"a"), 1}};
  int expected = 1;
  for (const auto& entry : ordered) EXPECT_EQ(expected++, entry.second);

  text.clear();
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(0U, text.length());
}

}  // namespace
