/*
 * Works out the user's languages as tags in order of preference. A list set for testing wins;
 * otherwise the environment is read afresh on each call and its locale names are converted to
 * tags. One lock guards the testing list and its flag.
 */
#include "Foundation/NSLocale.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "FoundationTesting.h"

namespace {

// Chinese regions name their script, as the platform's tags do.
struct ChineseRegion {
  const char* region;
  const char* tag;
};
const ChineseRegion kChineseRegions[] = {
    {"CN", "zh-Hans-CN"}, {"SG", "zh-Hans-SG"}, {"TW", "zh-Hant-TW"},
    {"HK", "zh-Hant-HK"}, {"MO", "zh-Hant-MO"},
};

std::mutex& OverrideLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
// Kept apart from the list so that an empty override can mean no languages at all. Read and
// written under OverrideLock.
bool g_has_override = false;
std::vector<std::string>& Override() {
  static auto* tags = new std::vector<std::string>;
  return *tags;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Empty parts are dropped: "de::en:" gives "de" and "en", and an empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The first occurrence keeps its place, so a repeated tag does not change the order of preference.
void AddUnique(std::vector<std::string>* tags, const std::string& tag) {
  if (tag.empty()) return;
  for (const auto& existing : *tags)
    if (existing == tag) return;
  tags->push_back(tag);
}

}  // namespace

namespace platform {

// "de_DE.UTF-8" loses its suffix and becomes "de-DE", and "zh_TW.UTF-8" becomes "zh-Hant-TW"
// through the table. "C.UTF-8" is cut to "C" and gives an empty tag, which callers treat as no
// language.
std::string LanguageTagForLocale(const std::string& locale) {
  std::string name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::string();
  const std::size_t underscore = name.find('_');
  if (underscore == std::string::npos) return name;
  const std::string language = name.substr(0, underscore);
  const std::string region = name.substr(underscore + 1);
  if (language == "zh") {
    for (const auto& entry : kChineseRegions)
      if (region == entry.region) return entry.tag;
  }
  return region.empty() ? language : language + "-" + region;
}

// As gettext does: LANGUAGE (a colon list) counts only when the locale in
// effect (LC_ALL, else LC_MESSAGES, else LANG) is not the C locale.
std::vector<std::string> PreferredLanguagesFromEnvironment() {
  std::vector<std::string> tags;
  // Tests for presence, not content: set but empty, the variable gives an empty list and the
  // locale is not consulted.
  if (std::getenv("PLATFORM_PREFERRED_LANGUAGES") != nullptr) {
    for (const auto& tag : Split(Env("PLATFORM_PREFERRED_LANGUAGES"), ',')) AddUnique(&tags, tag);
    return tags;
  }
  std::string locale = Env("LC_ALL");
  // An empty variable counts as unset, so the next one is tried.
  if (locale.empty()) locale = Env("LC_MESSAGES");
  if (locale.empty()) locale = Env("LANG");
  const std::string main_tag = LanguageTagForLocale(locale);
  if (main_tag.empty()) return tags;
  for (const auto& entry : Split(Env("LANGUAGE"), ':'))
    AddUnique(&tags, LanguageTagForLocale(entry));
  // The main locale is only a fallback. With LANG "en_US.UTF-8" and LANGUAGE "de_AT:de" the result
  // is "de-AT", "de", without "en-US".
  if (tags.empty()) tags.push_back(main_tag);
  return tags;
}

void SetPreferredLanguagesForTesting(const std::vector<std::string>& tags) {
  std::lock_guard<std::mutex> guard(OverrideLock());
  g_has_override = true;
  Override() = tags;
}

void ResetPreferredLanguagesForTesting() {
  std::lock_guard<std::mutex> guard(OverrideLock());
  g_has_override = false;
  Override().clear();
}

}  // namespace platform

NSArray* NSLocale::preferredLanguages() {
  std::vector<std::string> tags;
  bool overridden;
  {
    // The list is copied under the lock, so the environment is read and the strings are made
    // without holding it.
    std::lock_guard<std::mutex> guard(OverrideLock());
    overridden = g_has_override;
    if (overridden) tags = Override();
  }
  if (!overridden) tags = platform::PreferredLanguagesFromEnvironment();
  std::vector<id> strings;
  for (const auto& tag : tags) strings.push_back(platform::MakeString(tag));
  return static_cast<NSArray*>((new NSArray(strings))->autorelease());
}
