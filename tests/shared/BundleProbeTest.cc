// The bundle-dependent helpers as a program in a bundle sees them: a copy of
// a small probe program runs inside a temporary bundle with its own HOME.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHome.h"

extern char** environ;

namespace shared_test {
namespace {

// A separate process is needed because the bundle-dependent helpers answer for the program that is
// running, and the test program itself lies in no bundle.
class BundleProbeTest : public TestHome {
 protected:
  // Runs `executable` with HOME and the preferred languages replaced;
  // returns its standard output, or a note on failure.
  std::string Run(const std::string& executable, const std::string& languages) {
    std::vector<std::string> env_text;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      // The comparison includes the equals sign, so a variable whose name merely begins with HOME
      // is kept. Dropping the old entries leaves one definition of each name in the child.
      if (std::strncmp(*entry, "HOME=", 5) == 0) continue;
      if (std::strncmp(*entry, "PLATFORM_PREFERRED_LANGUAGES=", 29) == 0) continue;
      env_text.push_back(*entry);
    }
    env_text.push_back("HOME=" + home());
    env_text.push_back("PLATFORM_PREFERRED_LANGUAGES=" + languages);
    // The pointers are taken only after the last push_back into env_text, since growing that
    // vector could move the strings they point into. posix_spawn needs the closing null.
    std::vector<char*> env;
    for (std::string& text : env_text) env.push_back(&text[0]);
    env.push_back(nullptr);
    std::string argv0 = executable;
    char* argv[] = {&argv0[0], nullptr};

    // Standard output goes to a file rather than a pipe, so nothing has to be read while the child
    // is running.
    const std::string output = root() + "/probe.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (spawned != 0) return "spawn failed: " + std::string(std::strerror(spawned));
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "wait failed";
    // A death by signal counts as a failure as well as a non-zero exit code. The note returned
    // then fails the caller's comparison.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "probe failed";
    return ReadFile(output);
  }
};

TEST_F(BundleProbeTest, PathsComeFromTheRunningBundleAndItsConfiguration) {
  const std::string bundle = root() + "/Probe App.app";
  const std::string contents = bundle + "/Contents";
  std::filesystem::create_directories(contents + "/MacOS");
  std::filesystem::create_directories(contents + "/Resources");
  std::filesystem::create_directories(contents + "/Frameworks/Plessor.app/Contents");
  WriteFile(contents + "/Frameworks/Plessor.app/Contents/marker", "delivered");
  // AppName without its ".app" names the language file, Vantir.txt, while CacheName names the
  // folders for cache and log.
  WriteFile(contents + "/Resources/ProductConfig.xml",
            "<Product><AppName>Vantir.app</AppName><CacheName>VantirData</CacheName></Product>");
  const std::string probe = contents + "/MacOS/Probe App";
  std::filesystem::copy_file(UTILITY_PROBE, probe);
  ASSERT_EQ(chmod(probe.c_str(), 0755), 0);

  const std::string output = Run(probe, "zh-Hans-CN");

  const std::string lang_file = home() + "/Library/Containers/com.apple.kovLanguage/Vantir.txt";
  // The bundle is the probe's path without its last three components, spaces included. No language
  // file exists beforehand, so the preferred zh-Hans-CN creates one with zh-CN, which in turn
  // gives chinese=1.
  EXPECT_EQ(output, "bundle=" + bundle + "\n"
                    "loaded=1\n"
                    "chinese=1\n"
                    "cache=" + home() + "/Library/VantirData/cache\n"
                    "log=" + home() + "/Library/Application Support/VantirData/log\n"
                    "lang=" + lang_file + "\n");
  EXPECT_EQ(ReadFile(lang_file), "zh-CN");
  // The product folder above the cache must be private too, not just the innermost one.
  EXPECT_EQ(ModeOf(home() + "/Library/VantirData"), 0700u);
  EXPECT_EQ(ModeOf(home() + "/Library/Application Support/VantirData/log"), 0700u);
  // The probe's last step moves the application from Frameworks up into Contents. The marker shows
  // that its content came along.
  EXPECT_EQ(ReadFile(contents + "/Plessor.app/Contents/marker"), "delivered");
  EXPECT_FALSE(Exists(contents + "/Frameworks/Plessor.app"));
}

// The helper's renderers read and write the program's language file: the
// helper's own configuration must name the same product.
TEST_F(BundleProbeTest, TheHelpersConfigurationNamesTheProgramsLanguageFile) {
  const std::string bundle = root() + "/Vantir Helper.app";
  const std::string contents = bundle + "/Contents";
  std::filesystem::create_directories(contents + "/MacOS");
  std::filesystem::create_directories(contents + "/Resources");
  // The configuration is the one built into the real helper; the rest of this bundle is a bare
  // shell around the probe.
  std::filesystem::copy_file(
      VANTIR_BUNDLE_DIR "/Contents/Frameworks/Vantir Helper.app/Contents/Resources/ProductConfig.xml",
      contents + "/Resources/ProductConfig.xml");
  const std::string probe = contents + "/MacOS/Vantir Helper";
  std::filesystem::copy_file(UTILITY_PROBE, probe);
  ASSERT_EQ(chmod(probe.c_str(), 0755), 0);

  const std::string output = Run(probe, "en-US");

  // Only the language line matters here, so the output is searched instead of compared whole. The
  // newline at the end keeps a longer path from matching.
  EXPECT_NE(output.find("lang=" + home() + "/Library/Containers/com.apple.kovLanguage/Vantir.txt\n"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace shared_test
