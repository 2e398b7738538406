/*
 * Exercises the helpers for paths, language file, logging, command-line flags, upgrade and system
 * version against a temporary home. The tests steer them from outside, through HOME, PATH, the
 * preferred languages and file times, then look at return values and at the files left behind.
 * Output arguments often start with a marker such as "keep" or "passed", which tells a helper that
 * leaves them alone from one that clears them. Flags and logger settings belong to the whole
 * process, so the tests set them anew or undo them.
 */
#include "Utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHome.h"
#include "easylogging++.h"

namespace shared_test {
namespace {

// In seconds: 15 * 24 * 3600.
const time_t kFifteenDays = 1296000;

// This test program lies in no bundle, so the process's configuration is not
// loaded and CacheName and AppName are empty here (the bundle probe test
// covers them).
class UtilityTest : public TestHome {
 protected:
  std::string lang_folder() const { return home() + "/Library/Containers/com.apple.kovLanguage/"; }
};

TEST(UtilityBundlePathTest, BundleIsTheExecutablePathWithoutThreeComponents) {
  struct Case {
    const char* executable;
    bool ok;
    const char* bundle;  // starts as "keep"
  };
  // Three components are cut from the end. For /a/b/c nothing remains, which still succeeds with
  // an empty bundle; /a/b has too few, so the call fails and leaves the output alone.
  const Case cases[] = {
      {"/x/Vantir.app/Contents/MacOS/Vantir", true, "/x/Vantir.app"},
      {"/My Apps/A b.app/Contents/MacOS/A b", true, "/My Apps/A b.app"},
      {"/a/b/c", true, ""},
      {"/a/b", false, "keep"},
      {"Vantir", false, "keep"},
  };
  for (const Case& c : cases) {
    std::string bundle = "keep";
    EXPECT_EQ(Utility::BundlePathOf(c.executable, bundle), c.ok) << c.executable;
    EXPECT_EQ(bundle, c.bundle) << c.executable;
  }
}

TEST(UtilityWidenTest, EachByteBecomesOneSignedCharacter) {
  // The explicit length counts bytes: two letters and the two bytes of one UTF-8 character.
  std::string in("ab\xC3\xA9", 4);
  std::wstring out = L"old";
  Utility::sTows(in, out);
  // Bytes are widened one by one, not decoded as UTF-8, and keep their sign: 0xC3 is 195, so 195 -
  // 256 = -61, and 0xA9 is 169, so -87.
  EXPECT_EQ(out, (std::wstring{L'a', L'b', static_cast<wchar_t>(-61), static_cast<wchar_t>(-87)}));
}

TEST_F(UtilityTest, UserFoldersAreCreatedPrivateAndReused) {
  // The double slash is where the empty product name goes.
  const std::string cache = home() + "/Library//cache";
  const std::string log = home() + "/Library/Application Support//log";
  // With this mask a plain mkdir with 0700 would give 0500, so the checks below pass only if the
  // mode is set regardless of the mask.
  const mode_t old_mask = umask(0277);  // the mode does not depend on it
  // The second round finds the folders in place and must give the same answers.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Utility::CreateCachePath(), cache);
    std::string log_path;
    EXPECT_TRUE(Utility::GetLogPath(log_path));
    EXPECT_EQ(log_path, log);
  }
  // The mask belongs to the process and would otherwise affect later tests.
  umask(old_mask);
  EXPECT_EQ(ModeOf(cache), 0700u);
  EXPECT_EQ(ModeOf(log), 0700u);
}

TEST_F(UtilityTest, UserFoldersFailWithoutAUsableHome) {
  // A missing home is not created on the way: each helper reports failure, and the log path stays
  // as passed.
  SetEnv("HOME", (root() + "/missing").c_str());
  EXPECT_EQ(Utility::CreateCachePath(), "");
  std::string log_path = "keep";
  EXPECT_FALSE(Utility::GetLogPath(log_path));
  EXPECT_EQ(log_path, "keep");
  EXPECT_FALSE(Utility::ConfigLog());

  // A file where the cache folder belongs.
  SetEnv("HOME", home().c_str());
  WriteFile(home() + "/Library//cache", "");
  EXPECT_EQ(Utility::CreateCachePath(), "");
}

TEST_F(UtilityTest, LanguageFilePathNamesTheProduct) {
  std::string path;
  EXPECT_TRUE(Utility::getLangConfigPath(path));
  EXPECT_EQ(path, lang_folder() + ".txt");
  // Asking for the path creates nothing; only getLangConfig does.
  EXPECT_FALSE(Exists(lang_folder()));
}

TEST_F(UtilityTest, MissingLanguageFileIsCreatedFromThePreferredLanguages) {
  struct Case {
    const char* preferred;
    const char* lang;
  };
  // Only the first preferred language counts, and its case does not matter. Simplified Chinese
  // gives zh-CN; everything else, Traditional Chinese and an empty list included, gives en-US.
  const Case cases[] = {
      {"zh-Hans-CN", "zh-CN"}, {"zh-Hans", "zh-CN"},         {"ZH-HANS-SG", "zh-CN"},
      {"zh-Hant-TW", "en-US"}, {"en-US,zh-Hans-CN", "en-US"}, {"", "en-US"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferred);
    std::filesystem::remove_all(lang_folder());
    SetEnv("PLATFORM_PREFERRED_LANGUAGES", c.preferred);
    std::string lang = "passed";
    Utility::getLangConfig(lang, "Vantir");
    EXPECT_EQ(lang, c.lang);
    EXPECT_EQ(ReadFile(lang_folder() + "Vantir.txt"), c.lang);
    EXPECT_EQ(ModeOf(lang_folder()), 0700u);

    // Also when only the file is missing.
    ASSERT_EQ(unlink((lang_folder() + "Vantir.txt").c_str()), 0);
    // Set back to the marker, so that the answer cannot be left over from the first call.
    lang = "passed";
    Utility::getLangConfig(lang, "Vantir");
    EXPECT_EQ(lang, c.lang);
  }
}

TEST_F(UtilityTest, ExistingLanguageFileIsReadUpTo64BytesAndTheFirstZero) {
  // This preference would give zh-CN for a missing file, so the other answers below show that the
  // file was used.
  SetEnv("PLATFORM_PREFERRED_LANGUAGES", "zh-Hans-CN");
  ASSERT_EQ(mkdir(lang_folder().c_str(), 0700), 0);
  // One hundred bytes, of which only the 64 a's may come back; a single b would mean that reading
  // went too far.
  const std::string hundred = std::string(64, 'a') + std::string(36, 'b');
  struct Case {
    std::string content;
    std::string lang;
  };
  // The length 10 keeps the zero and the text behind it in the string, which a plain literal would
  // cut off. An empty file counts as existing: it gives "" and not the preferred language.
  const Case cases[] = {
      {"en-US", "en-US"},
      {"zh-CN\n", "zh-CN\n"},
      {hundred, std::string(64, 'a')},
      {std::string("zh-CN\0rest", 10), "zh-CN"},
      {"", ""},
  };
  for (const Case& c : cases) {
    WriteFile(lang_folder() + "Vantir.txt", c.content);
    std::string lang = "passed";
    Utility::getLangConfig(lang, "Vantir");
    EXPECT_EQ(lang, c.lang) << c.content;
    EXPECT_EQ(ReadFile(lang_folder() + "Vantir.txt"), c.content) << "never rewritten";
  }
}

TEST_F(UtilityTest, ProductNameWithAPathTouchesNoFileAndTakesThePreferredLanguage) {
  SetEnv("PLATFORM_PREFERRED_LANGUAGES", "zh-Hans-CN");
  // Seen from the language folder, ../../escaped would end up as Library/escaped.txt, which is why
  // that path is checked below. The language is still determined, just not stored.
  for (const char* name : {"../../escaped", "/escaped", "sub/escaped"}) {
    SCOPED_TRACE(name);
    std::string lang = "passed";
    Utility::getLangConfig(lang, name);
    EXPECT_EQ(lang, "zh-CN");
    EXPECT_NE(0, access((home() + "/Library/escaped.txt").c_str(), F_OK));
    EXPECT_NE(0, access("/escaped.txt", F_OK));
    EXPECT_NE(0, access((lang_folder() + "sub").c_str(), F_OK));
  }
}

TEST_F(UtilityTest, UnreadableLanguageFileLeavesTheTextAsPassed) {
  // A folder in the file's place exists but cannot be read as a file, also
  // for a privileged user.
  ASSERT_EQ(mkdir(lang_folder().c_str(), 0700), 0);
  // Unlike a missing file, one that exists but cannot be read does not fall back to the preferred
  // languages.
  ASSERT_EQ(mkdir((lang_folder() + "Vantir.txt").c_str(), 0700), 0);
  std::string lang = "passed";
  Utility::getLangConfig(lang, "Vantir");
  EXPECT_EQ(lang, "passed");
}

class ClearLogFilesTest : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    folder_ = root() + "/log";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  }

  // Sets the modification time of the item itself, not of a link's target.
  static void SetAge(const std::string& path, time_t now, time_t age) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = now - age;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }

  std::string folder_;
};

TEST_F(ClearLogFilesTest, DeletesOnlyFilesOlderThanFifteenDays) {
  const time_t now = time(nullptr);
  const std::string outside = root() + "/outside.log";
  WriteFile(outside, "target");
  // The target is old enough to be deleted, so judging a link by its target would remove the fresh
  // link as well.
  SetAge(outside, now, kFifteenDays + 100);

  struct Entry {
    const char* name;
    char kind;  // 'f' file, 'd' folder, 'l' link to `outside`
    time_t age;
    bool kept;
  };
  // The limit itself is kept: at an age of 1296000 seconds a file stays, and at 1296001 it goes.
  // Folders stay at any age, and a link is judged by its own time.
  const Entry entries[] = {
      {"exactly.log", 'f', kFifteenDays, true},
      {"older.log", 'f', kFifteenDays + 1, false},
      {"fresh.log", 'f', 0, true},
      {"old folder", 'd', kFifteenDays * 3, true},
      {"old link", 'l', kFifteenDays + 1, false},
      {"fresh link to old file", 'l', 0, true},
  };
  for (const Entry& e : entries) {
    const std::string path = folder_ + "/" + e.name;
    if (e.kind == 'f') WriteFile(path, "log");
    if (e.kind == 'd') {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    if (e.kind == 'l') {
      ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
    }
    // Comes after the item is made, since creating or writing it sets the time to the present.
    SetAge(path, now, e.age);
  }

  // Gets the same `now` the ages were computed from, so the one-second boundary holds however long
  // the set-up took.
  ClearLogFiles(folder_, now);

  for (const Entry& e : entries) EXPECT_EQ(Exists(folder_ + "/" + e.name), e.kept) << e.name;
  EXPECT_EQ(ReadFile(outside), "target") << "links are not followed";
}

TEST_F(ClearLogFilesTest, LeavesAnythingButAFolderAlone) {
  const time_t now = time(nullptr);
  const std::string old_file = folder_ + "/old.log";
  WriteFile(old_file, "log");
  SetAge(old_file, now, kFifteenDays * 2);
  const std::string link = root() + "/link";
  ASSERT_EQ(symlink(folder_.c_str(), link.c_str()), 0);

  // None of these is a folder in its own right: an empty path, a link to the log folder, a file
  // and a missing path. Following the link would reach old.log and delete it.
  for (const std::string& folder : {std::string(), link, old_file, root() + "/missing"})
    ClearLogFiles(folder, now);
  EXPECT_TRUE(Exists(old_file));

  // The same file goes once the real folder is named, which shows that it survived above because
  // of the path and not because of its age.
  ClearLogFiles(folder_ + "/");  // a trailing separator and the real clock
  EXPECT_FALSE(Exists(old_file));
}

TEST(UtilityFlagsTest, FlagsAreCaseSensitiveSubstringsOfTheWholeCommandLine) {
  struct Case {
    const char* command_line;
    bool admin;
    bool test;
  };
  // The program's own path is searched too, so a folder called IsTest sets the test flag.
  const Case cases[] = {
      {"/Apps/IsTest/Vantir.app/Contents/MacOS/Vantir --x", false, true},
      {"/Apps/Vantir.app/Contents/MacOS/Vantir --IsAdmin", true, false},
      {"Vantir IsAdminIsTest", true, true},
      {"Vantir isadmin istest ISTEST", false, false},
      {"", false, false},
  };
  // Each call replaces both flags: the third case sets them, and the fourth must find them false
  // again.
  for (const Case& c : cases) {
    Utility::ParserCommandLine(c.command_line);
    EXPECT_EQ(Utility::IsAdmin(), c.admin) << c.command_line;
    EXPECT_EQ(Utility::IsTest(), c.test) << c.command_line;
  }
}

class ConfigLogTest : public TestHome {
 protected:
  void TearDown() override {
    // Later tests must not write into the removed folder.
    el::Configurations config;
    // The logger is switched from its file before the base class deletes the folder that holds it.
    config.setToDefault();
    config.setGlobally(el::ConfigurationType::ToFile, "false");
    el::Loggers::reconfigureLogger("default", config);
    TestHome::TearDown();
  }
};

TEST_F(ConfigLogTest, ClearsOldLogsAndLogsToADatedFile) {
  const std::string folder = home() + "/Library/Application Support//log";
  std::string made;
  // Called first because it creates the folder in which the old log is planted.
  ASSERT_TRUE(Utility::GetLogPath(made));
  const std::string old_log = folder + "/cef_2000-01-01_00-00-00.log";
  WriteFile(old_log, "old");
  // Time 0 is in 1970, past the fifteen-day limit whenever the test runs.
  timespec times[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old_log.c_str(), times, 0), 0);

  ASSERT_TRUE(Utility::ConfigLog());
  LOG(INFO) << "one line";
  // Buffered lines must reach the file before it is read below.
  el::Loggers::flushAll();

  EXPECT_FALSE(Exists(old_log));
  std::vector<std::string> logs;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    logs.push_back(entry.path().filename().string());
  // Exactly one file means that the old log is gone and a single new one was opened.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(std::regex_match(logs[0], std::regex(R"(cef_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)")))
      << logs[0];
  const std::string text = ReadFile(folder + "/" + logs[0]);
  // regex_match has to cover the whole text, so the file holds this one line and nothing before or
  // after it. The fields are time with milliseconds, source file, line number, level and message.
  EXPECT_TRUE(std::regex_match(
      text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3}\|UtilityTest\.cc\|\d+\|INFO : one line\n)")))
      << text;
}

// MakeBundle has to run first, because source() and target() are built from the bundle it
// remembers.
class ProcessUpgradeTest : public TestHome {
 protected:
  void MakeBundle(const std::string& bundle) {
    std::filesystem::create_directories(bundle + "/Contents/Frameworks");
    bundle_ = bundle;
  }
  std::string source() const { return bundle_ + "/Contents/Frameworks/Plessor.app"; }
  std::string target() const { return bundle_ + "/Contents/Plessor.app"; }
  void MakeSwitcher(const std::string& path, const std::string& marker) {
    std::filesystem::create_directories(path + "/Contents/MacOS");
    WriteFile(path + "/Contents/MacOS/Plessor", marker);
  }

  std::string bundle_;
};

TEST_F(ProcessUpgradeTest, MovesTheDeliveredSwitcherIntoContents) {
  MakeBundle(root() + "/Vantir.app");
  MakeSwitcher(source(), "new");
  Utility::ProcessUpgrade(bundle_);
  EXPECT_FALSE(Exists(source()));
  EXPECT_EQ(ReadFile(target() + "/Contents/MacOS/Plessor"), "new");
}

TEST_F(ProcessUpgradeTest, ReplacesTheWholeOldSwitcher) {
  // Spaces and a semicolon in the name would split a shell command built from it, so the move must
  // treat the path as one piece.
  MakeBundle(root() + "/My Vantir; rm -rf x.app");
  MakeSwitcher(target(), "old");
  // Exists only in the old switcher. Its absence afterwards shows a replacement, where a merge of
  // the two folders would have kept it.
  WriteFile(target() + "/Contents/stale", "stale");
  MakeSwitcher(source(), "new");
  Utility::ProcessUpgrade(bundle_);
  EXPECT_FALSE(Exists(source()));
  EXPECT_EQ(ReadFile(target() + "/Contents/MacOS/Plessor"), "new");
  EXPECT_FALSE(Exists(target() + "/Contents/stale"));
}

TEST_F(ProcessUpgradeTest, WithoutADeliveryTheInstalledSwitcherStays) {
  MakeBundle(root() + "/Vantir.app");
  MakeSwitcher(target(), "old");
  // With nothing delivered, the installed switcher must not be removed to make room.
  Utility::ProcessUpgrade(bundle_);
  EXPECT_EQ(ReadFile(target() + "/Contents/MacOS/Plessor"), "old");

  Utility::ProcessUpgrade(root() + "/no such bundle.app");  // nothing to do, nothing made
  EXPECT_FALSE(Exists(root() + "/no such bundle.app"));
}

class OSVersionTest : public TestHome {
 protected:
  // Puts a SW_VERS on a PATH of its own that prints `output`.
  void InstallTool(const std::string& output) {
    const std::string bin = root() + "/bin";
    std::filesystem::create_directories(bin);
    WriteFile(bin + "/output", output);
    // The script calls cat by its full path, since PATH will hold nothing but this folder. Keeping
    // the output in a file of its own avoids quoting its tabs and newlines for the shell.
    WriteFile(bin + "/SW_VERS", "#!/bin/sh\nexec /bin/cat '" + bin + "/output'\n");
    ASSERT_EQ(chmod((bin + "/SW_VERS").c_str(), 0755), 0);
    SetEnv("PATH", bin.c_str());
  }
};

TEST_F(OSVersionTest, VersionIsTakenBetweenTheMarkersWithUnderscores) {
  const std::string standard = "ProductName:\tMac OS X\nProductVersion:\t10.14.6\nBuildVersion:\t18G103\n";
  struct Case {
    std::string output;
    std::string version;
  };
  // The version is the text between "ProductVersion:" with a tab and the BuildVersion line, with
  // dots turned into underscores: 10.14.6 becomes 10_14_6. Both markers are needed, in that order,
  // or the result is empty. In the last case 1020 spaces leave room for just 4 bytes of the real
  // text, "Prod", so no marker is found.
  const Case cases[] = {
      {standard, "10_14_6"},
      {"ProductVersion:\t11\nBuildVersion:\tx\n", "11"},
      {"ProductVersion: 10.14.6\nBuildVersion:\t18G103\n", ""},  // a space, not a tab
      {"ProductVersion:\t10.14.6\n", ""},
      {"BuildVersion:\t18G103\nProductVersion:\t10.14.6\n", ""},
      {"", ""},
      {std::string(1020, ' ') + standard, ""},  // beyond the 1024 bytes read
  };
  for (const Case& c : cases) {
    InstallTool(c.output);
    EXPECT_EQ(Utility::getOSVersion(), c.version) << c.output;
  }
}

TEST_F(OSVersionTest, MissingToolGivesAnEmptyVersion) {
  const std::string empty = root() + "/empty";
  ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
  // PATH names an existing but empty folder, so the tool cannot be found even where the system has
  // one.
  SetEnv("PATH", empty.c_str());
  EXPECT_EQ(Utility::getOSVersion(), "");
}

}  // namespace
}  // namespace shared_test
