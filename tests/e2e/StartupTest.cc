// Runs the real bundle as a user would: start, look at what it wrote, stop.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BundleProcess.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

const std::string kBundle = VANTIR_BUNDLE_DIR;
// Built from kBundle, so it has to stay below it: constants in one file are initialised from top
// to bottom.
const std::string kProgram = kBundle + "/Contents/MacOS/Vantir";

std::string LogFolder(const std::string& home) {
  return home + "/Library/Application Support/Vantir/log";
}

// The program's own dated log file, once it exists.
std::string FindLog(const std::string& home, const std::string& prefix) {
  for (const auto& file : ListFiles(LogFolder(home))) {
    const std::string name = file.substr(file.rfind('/') + 1);
    // The size check comes before the suffix compare because name.size() - 4 would wrap around for
    // a shorter name, and compare would then throw.
    if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".log") == 0)
      return file;
  }
  return std::string();
}

// Finds and reads the log afresh at each call, so it can be polled while the program is still
// writing. A log that does not exist yet counts as not holding the text.
bool LogHas(const std::string& home, const std::string& text) {
  const std::string log = FindLog(home, "cef_");
  return !log.empty() && ReadFile(log).find(text) != std::string::npos;
}

// Only the permission bits, without the file type. A path that cannot be read gives -1, which
// equals no mode, so a missing folder fails the comparison.
int ModeOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return st.st_mode & 0777;
}

// The parameter is the signal that asks the program to quit; the same test body runs once for
// SIGTERM and once for SIGINT.
class StartupTest : public ::testing::TestWithParam<int> {};

TEST_P(StartupTest, StartsRunsAndStopsInOrderOnTheOsQuitSignal) {
  TempDir home;
  BundleProcess vantir(kProgram, home.path());
  vantir.SetEnv("PLATFORM_PREFERRED_LANGUAGES", "zh-Hans-CN,en-US");
  ASSERT_TRUE(vantir.Start({}));

  // This line marks the program as up. It also means the log exists, so FindLog below has a file
  // to return.
  ASSERT_TRUE(WaitFor([&] { return LogHas(home.path(), "prevent display sleep succeed."); },
                      std::chrono::seconds(30)))
      << ReadFile(vantir.output_path());
  const std::string log = FindLog(home.path(), "cef_");
  // The expected 27 characters are 4 for "cef_", 10 for the date, 1 for "_", 8 for the time and 4
  // for ".log".
  const std::string name = log.substr(log.rfind('/') + 1);
  // cef_YYYY-MM-DD_HH-MM-SS.log
  EXPECT_EQ(27U, name.size()) << name;
  EXPECT_NE(std::string::npos, ReadFile(log).find("cmdline: ["));
  EXPECT_FALSE(FindLog(home.path(), "debug_").empty());
  EXPECT_EQ(0700, ModeOf(home.path() + "/Library/Vantir/cache"));
  EXPECT_EQ(0700, ModeOf(LogFolder(home.path())));
  // The first preferred language, zh-Hans-CN, has to arrive here in its short form, without the
  // script part.
  EXPECT_EQ("zh-CN",
            ReadFile(home.path() + "/Library/Containers/com.apple.kovLanguage/Vantir.txt"));

  vantir.Signal(GetParam());
  int sig = 0;
  EXPECT_EQ(0, vantir.Wait(std::chrono::seconds(30), &sig)) << "signal " << sig << "\n"
                                                           << ReadFile(vantir.output_path());
  const std::string text = ReadFile(log);
  const auto prevent = text.find("prevent display sleep succeed.");
  const auto allow = text.find("allow display sleep succeed.");
  // Has to stop the test here: npos is the largest value, so a missing "allow" line would still
  // pass the order check below.
  ASSERT_NE(std::string::npos, allow) << text;
  EXPECT_LT(prevent, allow);
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, StartupTest, ::testing::Values(SIGTERM, SIGINT));

TEST(StartupTokenTest, NoWrittenFileHoldsTheSessionToken) {
  const std::string token = "S3cr3tT0ken42";
  TempDir home;
  BundleProcess vantir(kProgram, home.path());
  // The token goes in twice, in the link and inside an ordinary switch, so both ways into the
  // logged command line are covered.
  ASSERT_TRUE(vantir.Start({"vantir://urlpath=http%3A%2F%2F127.0.0.1%3A18080%2Froom%3Fid%3D7&token=" +
                                token + "&from=mail",
                            "--trailing=urlpath=https://x/&token=" + token}));
  ASSERT_TRUE(WaitFor([&] { return LogHas(home.path(), "prevent display sleep succeed."); },
                      std::chrono::seconds(30)))
      << ReadFile(vantir.output_path());
  vantir.Signal(SIGTERM);
  const int status = vantir.Wait(std::chrono::seconds(30));
  if (status == -1) {
    // Named by process id and kept outside the home folder, so the scan of written files below
    // does not read it.
    const std::string stacks = "/tmp/vantir-stacks-" + std::to_string(vantir.pid());
    std::system(("gdb -q -batch -p " + std::to_string(vantir.pid()) +
                 " -ex 'thread apply all bt 12' > " + stacks + " 2>&1").c_str());
  }
  EXPECT_EQ(0, status) << ReadFile(vantir.output_path());

  // The command line must have been logged at all; otherwise finding no token in the log would
  // prove nothing.
  EXPECT_TRUE(LogHas(home.path(), "cmdline: ["));
  // The session cookies carry the token by design; their store is the
  // browser's own (the engine's database and journal), readable by the user
  // alone.
  const std::string cookie_store = home.path() + "/Library/Vantir/cache/Cookies";
  for (const auto& file : ListFiles(home.path())) {
    // A prefix compare, so the journal beside the database is matched as well as the database
    // itself.
    if (file.compare(0, cookie_store.size(), cookie_store) == 0) {
      EXPECT_EQ(0600, ModeOf(file));
      continue;
    }
    EXPECT_EQ(std::string::npos, ReadFile(file).find(token)) << file;
  }
}

TEST(StartupFrameworkTest, MissingFrameworkExitsWithOneAndWritesNoLog) {
  TempDir scratch;
  const std::string bundle = scratch.path() + "/Vantir.app";
  // The framework is removed from a copy, since the other tests start the program from the real
  // bundle.
  ASSERT_TRUE(CopyTree(kBundle, bundle));
  const std::string framework = bundle + "/Contents/Frameworks/BrowserFramework.framework";
  ASSERT_TRUE(CopyTree(framework, scratch.path() + "/moved-framework"));
  ASSERT_EQ(0, system(("rm -rf '" + framework + "'").c_str()));

  const std::string home = scratch.path() + "/home";
  // TempDir makes only the scratch folder, so the home inside it has to be made before the program
  // starts.
  ASSERT_EQ(0, mkdir(home.c_str(), 0700));
  BundleProcess vantir(bundle + "/Contents/MacOS/Vantir", home);
  ASSERT_TRUE(vantir.Start({}));
  EXPECT_EQ(1, vantir.Wait(std::chrono::seconds(30)));
  EXPECT_TRUE(ListFiles(LogFolder(home)).empty());
}

TEST(StartupDisplayTest, WithoutAnyDisplayExitsWithOneAndSaysSoInOneLine) {
  TempDir home;
  BundleProcess vantir(kProgram, home.path());
  vantir.UnsetEnv("DISPLAY");
  vantir.UnsetEnv("WAYLAND_DISPLAY");
  ASSERT_TRUE(vantir.Start({}));
  EXPECT_EQ(1, vantir.Wait(std::chrono::seconds(30)));
  const std::string output = ReadFile(vantir.output_path());
  // For an empty output size() - 1 wraps around to npos, which is also what find returns, so the
  // next check would pass without this one.
  ASSERT_FALSE(output.empty());
  // The first newline has to be the last character: "no display\n" has 11 characters and its
  // newline at index 10.
  EXPECT_EQ(output.size() - 1, output.find('\n')) << output;
  EXPECT_NE(std::string::npos, output.find("no display")) << output;
  EXPECT_NE(std::string::npos, output.find("DISPLAY")) << output;
  EXPECT_NE(std::string::npos, output.find("WAYLAND_DISPLAY")) << output;
}

}  // namespace
}  // namespace e2e
