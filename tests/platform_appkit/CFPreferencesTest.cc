/*
 * Checks how a boolean preference is read from property list files below the HOME folder. Each
 * test gets a temporary home with Library/Preferences in it, puts files there under a domain's
 * name and then asks CFPreferencesGetAppBooleanValue for a key. HOME belongs to the whole process,
 * so the fixture sets it before the reads and puts a value back afterwards.
 */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CoreFoundation/CoreFoundation.h"
#include "gtest/gtest.h"

namespace {

class CFPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a literal.
    char pattern[] = "/tmp/vantir-preferences-XXXXXX";
    home_ = mkdtemp(pattern);
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    previous_home_ = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home_.c_str(), 1);
    mkdir((home_ + "/Library").c_str(), 0700);
    mkdir((home_ + "/Library/Preferences").c_str(), 0700);
  }
  void TearDown() override {
    setenv("HOME", previous_home_.c_str(), 1);
    std::filesystem::remove_all(home_);
  }
  void Write(const std::string& domain, const std::string& dict) {
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete when Write returns.
    std::ofstream(home_ + "/Library/Preferences/" + domain + ".plist")
        << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" << dict << "</dict></plist>\n";
  }

  std::string home_;
  std::string previous_home_;
};

TEST_F(CFPreferencesTest, BooleanValuesAndWhatIsNotOne) {
  Write("org.example.a",
        "<key>on</key><true/><key>off</key><false/><key>one</key><integer>1</integer>"
        "<key>zero</key><integer>0</integer><key>word</key><string>true</string>"
        "<key>junk</key><integer>1x</integer>");
  const struct {
    const char* key;
    bool value;
    bool valid;
  } cases[] = {
      {"on", true, true},    {"off", false, true},   {"one", true, true},  {"zero", false, true},
      {"word", false, false}, {"junk", false, false}, {"missing", false, false},
  };
  for (const auto& c : cases) {
    // Starts as true, so the rows that expect false show that the call wrote to it.
    Boolean valid = true;
    CFStringRef key = CFStringCreateWithCString(nullptr, c.key, kCFStringEncodingUTF8);
    EXPECT_EQ(c.value, CFPreferencesGetAppBooleanValue(key, CFSTR("org.example.a"), &valid) != 0)
        << c.key;
    EXPECT_EQ(c.valid, valid != 0) << c.key;
    CFRelease(key);
  }
}

TEST_F(CFPreferencesTest, MissingBrokenOrEscapingDomainsReadNothing) {
  std::ofstream(home_ + "/Library/Preferences/org.example.broken.plist") << "<plist><dict>";
  // Lies one level above Preferences. Joining "../escape" and ".plist" to that folder unchecked
  // would find this file and read true.
  std::ofstream(home_ + "/Library/escape.plist")
      << "<plist><dict><key>on</key><true/></dict></plist>";
  for (const char* domain : {"org.example.none", "org.example.broken", "../escape", ".hidden"}) {
    Boolean valid = true;
    CFStringRef name = CFStringCreateWithCString(nullptr, domain, kCFStringEncodingUTF8);
    EXPECT_FALSE(CFPreferencesGetAppBooleanValue(CFSTR("on"), name, &valid)) << domain;
    EXPECT_FALSE(valid) << domain;
    CFRelease(name);
  }
  // A null validity pointer is allowed.
  Write("org.example.b", "<key>on</key><true/>");
  EXPECT_TRUE(CFPreferencesGetAppBooleanValue(CFSTR("on"), CFSTR("org.example.b"), nullptr));
}

}  // namespace
