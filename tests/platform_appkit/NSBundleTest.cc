// Bundle paths as a program sees them, and the standard user folders made
// when a program starts. Both run the probe program, copied where needed.
#include <sys/stat.h>

#include <map>
#include <string>

#include "FoundationTesting.h"
#include "ProcessRunner.h"
#include "gtest/gtest.h"

namespace {

using platform_test::ModeOf;
using platform_test::ProcessResult;
using platform_test::ReadFile;
using platform_test::RunProcess;
using platform_test::TempDir;
using platform_test::WriteFile;

// Turns the probe's "name=value" lines into a map. A line without an equals sign is skipped, and a
// repeated name keeps its last value.
std::map<std::string, std::string> ParseProbe(const std::string& output) {
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // Accepts a last line without a newline.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    const std::size_t equals = line.find('=');
    // Splits at the first equals sign, so "a=b=c" gives "a" the value "b=c".
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  return values;
}

// The probe reports paths from where it is run, so the tests place a copy there. Writing the bytes
// does not carry over the mode, hence the chmod that makes the copy executable.
bool CopyProgram(const std::string& to) {
  return WriteFile(to, ReadFile(PLATFORM_PROBE)) && chmod(to.c_str(), 0755) == 0;
}

// A path counts as bundled when the executable sits directly in Contents/MacOS of a folder ending
// in .app, and the innermost such folder wins, as for the helper. In the other cases the result is
// the folder holding the executable.
TEST(NSBundleTest, BundleRuleForExecutablePaths) {
  const struct {
    const char* executable;
    const char* bundle;
  } cases[] = {
      {"/Apps/Vantir.app/Contents/MacOS/Vantir", "/Apps/Vantir.app"},
      {"/A/Vantir.app/Contents/Frameworks/Vantir Helper.app/Contents/MacOS/Vantir Helper",
       "/A/Vantir.app/Contents/Frameworks/Vantir Helper.app"},
      {"/usr/bin/tool", "/usr/bin"},
      {"/x/Contents/MacOS/tool", "/x/Contents/MacOS"},  // no .app
      {"/x/Y.app/MacOS/tool", "/x/Y.app/MacOS"},        // no Contents
      {"/x/Y.app/Contents/Resources/tool", "/x/Y.app/Contents/Resources"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.bundle, platform::BundlePathForExecutable(c.executable)) << c.executable;
}

TEST(NSBundleTest, ProgramInsideAFakeBundleSeesTheBundle) {
  TempDir root("bundle");
  const std::string bundle = root.path() + "/Fake App.app";
  // mkdir makes one level at a time, so parents come before children.
  ASSERT_EQ(0, mkdir(bundle.c_str(), 0755));
  ASSERT_EQ(0, mkdir((bundle + "/Contents").c_str(), 0755));
  ASSERT_EQ(0, mkdir((bundle + "/Contents/MacOS").c_str(), 0755));
  ASSERT_EQ(0, mkdir((bundle + "/Contents/Resources").c_str(), 0755));
  ASSERT_TRUE(WriteFile(bundle + "/Contents/Resources/Probe Config.xml", "<x/>"));
  ASSERT_TRUE(WriteFile(bundle + "/Contents/Info.plist",
                        "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>CFBundleName</key><string>Fake</string>"
                        "<key>CFBundleIdentifier</key><string>org.example.fake</string>"
                        "</dict></plist>\n"));
  const std::string program = bundle + "/Contents/MacOS/Fake App";
  ASSERT_TRUE(CopyProgram(program));

  // A temporary HOME keeps the folders made at program start out of the real user's home.
  TempDir home("home");
  const ProcessResult result = RunProcess(program, {}, {{"HOME", home.path()}});
  ASSERT_EQ(0, result.exit_code) << result.output;
  auto values = ParseProbe(result.output);
  EXPECT_EQ(bundle, values["bundle"]);
  EXPECT_EQ(program, values["executable"]);
  EXPECT_EQ(bundle + "/Contents/Resources", values["resources"]);
  EXPECT_EQ("org.example.fake", values["identifier"]);
  EXPECT_EQ(bundle + "/Contents/Resources/Probe Config.xml", values["config"]);
}

TEST(NSBundleTest, ProgramOutsideABundleUsesItsFolder) {
  TempDir root("plain");
  const std::string program = root.path() + "/probe";
  ASSERT_TRUE(CopyProgram(program));
  TempDir home("home");
  const ProcessResult result = RunProcess(program, {}, {{"HOME", home.path()}});
  ASSERT_EQ(0, result.exit_code) << result.output;
  auto values = ParseProbe(result.output);
  // Without the .app layout the program's own folder serves as the bundle. It holds no Info.plist
  // and no config file, so both values print as "(nil)".
  EXPECT_EQ(root.path(), values["bundle"]);
  EXPECT_EQ("(nil)", values["identifier"]);
  EXPECT_EQ("(nil)", values["config"]);
}

TEST(StandardUserFoldersTest, StartingAProgramMakesThemPrivateAndAcceptsExistingOnes) {
  TempDir home("home");
  const ProcessResult result = RunProcess(
      PLATFORM_PROBE, {}, {{"HOME", home.path()}, {"PLATFORM_PREFERRED_LANGUAGES", "zh-Hans-CN"}});
  ASSERT_EQ(0, result.exit_code) << result.output;
  EXPECT_EQ("zh-Hans-CN", ParseProbe(result.output)["first_language"]);
  for (const char* folder :
       {"/Library", "/Library/Caches", "/Library/Application Support", "/Library/Containers"}) {
    // Mode 0700 gives access to the owner alone, for the parent folder as well as those inside it.
    EXPECT_EQ(0700, ModeOf(home.path() + folder)) << folder;
  }

  TempDir second("home");
  // An existing Library keeps its 0755, while the missing Caches folder inside it is still made
  // with 0700.
  ASSERT_EQ(0, mkdir((second.path() + "/Library").c_str(), 0755));
  ASSERT_EQ(0, RunProcess(PLATFORM_PROBE, {}, {{"HOME", second.path()}}).exit_code);
  EXPECT_EQ(0755, ModeOf(second.path() + "/Library"));
  EXPECT_EQ(0700, ModeOf(second.path() + "/Library/Caches"));

  // An unusable home is no reason to fail.
  ASSERT_TRUE(WriteFile(home.path() + "/not a folder", ""));
  EXPECT_EQ(0, RunProcess(PLATFORM_PROBE, {}, {{"HOME", home.path() + "/not a folder"}}).exit_code);
}

}  // namespace

namespace {

TEST(NSBundleTest, LocalisedStringsFollowThePreferredLanguagesThenEnglish) {
  TempDir root("strings");
  const std::string bundle = root.path() + "/Strings.app";
  const std::string resources = bundle + "/Contents/Resources";
  // Listed parents first, because each mkdir makes a single level.
  for (const std::string& folder :
       {bundle, bundle + "/Contents", bundle + "/Contents/MacOS", resources,
        resources + "/en.lproj", resources + "/zh-Hans.lproj", resources + "/de.lproj"})
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  // Covers what the strings parser has to take: both comment styles and escaped quotes within a
  // value.
  ASSERT_TRUE(WriteFile(resources + "/en.lproj/Localizable.strings",
                        "/* product */\n\"title\" = \"Name \\\"One\\\"\";\n// end\n"));
  ASSERT_TRUE(WriteFile(resources + "/zh-Hans.lproj/Localizable.strings",
                        "\"other\" = \"x\";\n\"title\" = \"名字\";\n"));
  // Broken after its first entry: the entry before the fault still counts.
  ASSERT_TRUE(WriteFile(resources + "/de.lproj/Localizable.strings", "\"other\" = \"y\"; title"));
  const std::string program = bundle + "/Contents/MacOS/Strings";
  ASSERT_TRUE(CopyProgram(program));

  // "zh-Hans-CN" has no folder of its own and uses zh-Hans. "fr-FR" has none at all, so the next
  // language in the list is used. German has a folder, but its table has no title, so English
  // answers, as it does for "fr" alone.
  const struct {
    const char* languages;
    const char* title;
  } cases[] = {
      {"zh-Hans-CN", "名字"},
      {"fr-FR,zh-Hans", "名字"},
      {"de-DE", "Name \"One\""},
      {"fr", "Name \"One\""},
  };
  for (const auto& c : cases) {
    // A fresh home for each run, so nothing made by an earlier case is left over.
    TempDir home("home");
    const ProcessResult result = RunProcess(
        program, {}, {{"HOME", home.path()}, {"PLATFORM_PREFERRED_LANGUAGES", c.languages}});
    ASSERT_EQ(0, result.exit_code) << result.output;
    EXPECT_EQ(c.title, ParseProbe(result.output)["title"]) << c.languages;
  }

  // Without the English table "fr" finds no title, though the Chinese one is still there:
  // languages outside the preferred list and English are not searched, so the probe's default is
  // printed.
  ASSERT_EQ(0, unlink((resources + "/en.lproj/Localizable.strings").c_str()));
  TempDir home("home");
  const ProcessResult result =
      RunProcess(program, {}, {{"HOME", home.path()}, {"PLATFORM_PREFERRED_LANGUAGES", "fr"}});
  EXPECT_EQ("(none)", ParseProbe(result.output)["title"]);
}

}  // namespace
