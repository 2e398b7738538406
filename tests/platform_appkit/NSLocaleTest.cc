/*
 * Checks how Linux language settings become the language tags that NSLocale reports. The first two
 * tests are tables: one feeds single locale names to the mapping function, the other feeds whole
 * sets of environment variables to the list builder. The last goes through NSLocale itself, first
 * with a testing override and then with the environment. Cases that depend on the environment hold
 * a LanguageEnvironment for their duration, so the process gets its own variables back.
 */
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Foundation/Foundation.h"
#include "FoundationTesting.h"
#include "gtest/gtest.h"

namespace {

// The constructor and destructor both walk this list, so a variable the code under test starts to
// read has to be added here, or the machine's own setting leaks into the cases.
const char* const kVariables[] = {"PLATFORM_PREFERRED_LANGUAGES", "LANGUAGE", "LC_ALL",
                                  "LC_MESSAGES", "LANG"};

// Sets the language variables for one case and puts the old values back.
class LanguageEnvironment {
 public:
  explicit LanguageEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* name : kVariables) {
      const char* old = std::getenv(name);
      // Copied into a string at once, because the pointer from getenv may not survive the setenv
      // or unsetenv below.
      if (old != nullptr) saved_[name] = old;
      auto it = values.find(name);
      if (it != values.end()) {
        setenv(name, it->second.c_str(), 1);
      } else {
        // Variables the case does not name are cleared, so a row states its complete language
        // environment.
        unsetenv(name);
      }
    }
  }
  ~LanguageEnvironment() {
    for (const char* name : kVariables) {
      auto it = saved_.find(name);
      if (it != saved_.end()) {
        setenv(name, it->second.c_str(), 1);
      } else {
        // A name without a saved value was unset before, which differs from being set to an empty
        // string.
        unsetenv(name);
      }
    }
  }

 private:
  std::map<std::string, std::string> saved_;
};

TEST(NSLocaleTest, MapsLinuxLocalesToLanguageTags) {
  const struct {
    const char* locale;
    const char* tag;
  } cases[] = {
      {"zh_CN.UTF-8", "zh-Hans-CN"},
      {"zh_SG", "zh-Hans-SG"},
      {"zh_TW.UTF-8", "zh-Hant-TW"},
      {"zh_HK.Big5", "zh-Hant-HK"},
      {"en_US.UTF-8", "en-US"},
      {"de_DE@euro", "de-DE"},
      {"fr", "fr"},
      {"zh", "zh"},
      {"C", ""},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
  };
  // The codeset after the dot and the modifier after the at sign are dropped. For Chinese the
  // region picks the script, so zh_HK.Big5 gives zh-Hant-HK, while a bare zh gets no script.
  for (const auto& c : cases)
    EXPECT_EQ(c.tag, platform::LanguageTagForLocale(c.locale)) << c.locale;
}

TEST(NSLocaleTest, TakesTheListFromTheEnvironmentInPriorityOrder) {
  using List = std::vector<std::string>;
  // LC_ALL beats LC_MESSAGES, which beats LANG. LANGUAGE is split at colons and repeats are
  // dropped, so zh_TW:en_US:zh_TW gives two tags.
  const struct {
    std::map<std::string, std::string> environment;
    List expected;
  } cases[] = {
      {{{"PLATFORM_PREFERRED_LANGUAGES", "zh-Hant-TW,en-US"}, {"LANG", "de_DE.UTF-8"}},
       {"zh-Hant-TW", "en-US"}},
      {{{"LANG", "zh_CN.UTF-8"}}, {"zh-Hans-CN"}},
      {{{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, {"fr-FR"}},
      {{{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "zh_CN"}}, {"en-GB"}},
      {{{"LANGUAGE", "zh_TW:en_US:zh_TW"}, {"LANG", "en_US.UTF-8"}}, {"zh-Hant-TW", "en-US"}},
      {{{"LANGUAGE", "zh_TW"}, {"LANG", "C"}}, {}},  // LANGUAGE counts only outside C
      {{{"LANG", "C.UTF-8"}}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    LanguageEnvironment environment(c.environment);
    EXPECT_EQ(c.expected, platform::PreferredLanguagesFromEnvironment())
        << ::testing::PrintToString(c.environment);
  }
}

TEST(NSLocaleTest, PreferredLanguagesGivesStringsAndFollowsTheTestingOverride) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  platform::SetPreferredLanguagesForTesting({"zh-Hans-CN", "en-US"});
  NSArray* languages = NSLocale::preferredLanguages();
  ASSERT_EQ(2U, languages->count());
  auto* first = dynamic_cast<NSString*>(languages->objectAtIndex(0));
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("zh-hans-cn", first->lowercaseString()->UTF8String());

  // An empty override still counts as one: the result must be empty whatever the environment
  // holds.
  platform::SetPreferredLanguagesForTesting({});
  EXPECT_EQ(0U, NSLocale::preferredLanguages()->count());

  // The override has to go first, or the environment set below would not be consulted.
  platform::ResetPreferredLanguagesForTesting();
  {
    LanguageEnvironment environment(
        std::map<std::string, std::string>{{"PLATFORM_PREFERRED_LANGUAGES", "en-US"}});
    EXPECT_STREQ(
        "en-US",
        static_cast<NSString*>(NSLocale::preferredLanguages()->firstObject())->UTF8String());
  }
  pool->release();
}

}  // namespace
