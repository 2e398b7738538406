/*
 * Compares the framework's path lookups with paths worked out independently from /proc, the
 * environment and fixed examples. Bundle detection is tested twice: as a pure function over path
 * strings, and for real by copying this program into a bundle folder and running it there. The
 * parent hands the expected folder to that child through an environment variable and reads the
 * result from its exit code.
 */
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ServicesTestSupport.h"
#include "gtest/gtest.h"
#include "include/cef_path_util.h"
#include "testing/CefTestingLibraryLoader.h"
#include "testing/ServicesTestHooks.h"

// POSIX leaves this declaration to the program; posix_spawn below needs it to pass the environment
// on.
extern char** environ;

namespace {

const char kExpectedResources[] = "SERVICES_TEST_EXPECTED_RESOURCES";

// Resolves symbolic links, and gives an empty string when the path does not exist or cannot be
// resolved.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : "";
}

// "/a/b/c" gives "/a/b"; a path without a slash comes back whole.
std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

// "(none)" keeps a failed lookup apart from one that succeeds with an empty path.
std::string PathOf(PathKey key) {
  CefString path;
  return CefGetPath(key, path) ? path.ToString() : "(none)";
}

TEST(PathTest, ExecutableAndModuleOfThisProcess) {
  const std::string executable = RealPath("/proc/self/exe");
  EXPECT_EQ(executable, PathOf(PK_FILE_EXE));
  EXPECT_EQ(Parent(executable), PathOf(PK_DIR_EXE));
  // Not in a bundle: the executable's own folder.
  EXPECT_EQ(Parent(executable), PathOf(PK_DIR_RESOURCES));
  // The framework library the test loaded.
  EXPECT_EQ(Parent(RealPath(CEF_FRAMEWORK_LIBRARY_PATH)),
            PathOf(PK_DIR_MODULE));

  CefString untouched = "kept";
  // An unknown key returns false and must leave the caller's string alone.
  EXPECT_FALSE(CefGetPath(static_cast<PathKey>(99), untouched));
  EXPECT_EQ("kept", untouched.ToString());
}

TEST(PathTest, TempFollowsTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  // Copied because the setenv below may invalidate the pointer from getenv.
  const std::string saved_value = saved ? saved : "";
  setenv("TMPDIR", "/var/tmp/elsewhere/", 1);
  // The trailing slash is dropped, so callers can append "/name".
  EXPECT_EQ("/var/tmp/elsewhere", PathOf(PK_DIR_TEMP));
  unsetenv("TMPDIR");
  EXPECT_EQ("/tmp", PathOf(PK_DIR_TEMP));
  if (saved) setenv("TMPDIR", saved_value.c_str(), 1);
}

// A bundle needs the .app suffix, Contents and MacOS together; each of the last three rows breaks
// one of them and falls back to the executable's folder. For a bundle nested in another, the inner
// one counts.
TEST(PathTest, ResourcesOfBundledAndLooseExecutables) {
  const struct {
    const char* executable;
    const char* resources;
  } kCases[] = {
      {"/b/Vantir.app/Contents/MacOS/Vantir", "/b/Vantir.app/Contents/Resources"},
      {"/b/Vantir.app/Contents/Frameworks/Vantir Helper.app/Contents/MacOS/Vantir Helper",
       "/b/Vantir.app/Contents/Frameworks/Vantir Helper.app/Contents/Resources"},
      {"/usr/local/bin/tool", "/usr/local/bin"},
      {"/b/Plain/Contents/MacOS/tool", "/b/Plain/Contents/MacOS"},
      {"/b/Vantir.app/Contents/Other/tool", "/b/Vantir.app/Contents/Other"},
      {"/b/Vantir.app/MacOS/tool", "/b/Vantir.app/MacOS"},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(test.resources, cef_testing::ResourcesDirFor(test.executable)) << test.executable;
  }
}

// A copy of this program run from inside a bundle reports the bundle's
// resources folder.
TEST(PathTest, ACopyInAFakeBundleFindsTheBundleResources) {
  services_test::TempDir root;
  const std::string bundle = root.path() + "/Fake App.app";
  const std::string macos = bundle + "/Contents/MacOS";
  std::filesystem::create_directories(macos);
  std::filesystem::create_directories(bundle + "/Contents/Resources");
  const std::string copy = macos + "/Fake App";
  // A real copy, since a symbolic link would resolve through /proc/self/exe to the original
  // outside the bundle.
  std::filesystem::copy_file("/proc/self/exe", copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

  // Resolved because the temporary folder may itself lie behind a symbolic link, while the child
  // reports its real path.
  const std::string expected = RealPath(bundle) + "/Contents/Resources";
  setenv(kExpectedResources, expected.c_str(), 1);
  // Limits the child to its one test; unfiltered, it would run this test again and spawn further
  // copies.
  std::string filter = "--gtest_filter=PathChildTest.*";
  char* argv[] = {const_cast<char*>(copy.c_str()), &filter[0], nullptr};
  pid_t child = 0;
  ASSERT_EQ(0, posix_spawn(&child, copy.c_str(), nullptr, nullptr, argv, environ));
  // Unset once the child has its own copy of the environment, so that PathChildTest in this
  // process still skips.
  unsetenv(kExpectedResources);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST(PathChildTest, ReportsTheExpectedResources) {
  const char* expected = std::getenv(kExpectedResources);
  if (!expected) GTEST_SKIP() << "runs only inside the fake bundle";
  EXPECT_EQ(expected, PathOf(PK_DIR_RESOURCES));
  // The parent of the resources folder is Contents, which ties both lookups to the same bundle.
  EXPECT_EQ(Parent(expected) + "/MacOS", PathOf(PK_DIR_EXE));
}

}  // namespace
