// Cookies across a real restart: one run of the cookie tool sets them and
// exits, the next one lists what it finds.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ServicesTestSupport.h"
#include "gtest/gtest.h"
#include "testing/ServicesTestHooks.h"

namespace {

using services_test::RunCookieTool;
using services_test::ToolRun;

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Under umask 0 nothing private comes from the umask: the store makes its
// files and folders private itself.
TEST(CookieRestartTest, PersistentCookiesOutliveTheProgramInPrivateFiles) {
  services_test::TempDir folder;
  const std::string cache = folder.path() + "/made/cache";
  const ToolRun set = RunCookieTool({cache, "set", "https://room.example.com/", "kept", "one",
                                     "persistent", "set", "https://room.example.com/", "gone",
                                     "two", "session"},
                                    0);
  ASSERT_EQ(0, set.status) << set.output;

  EXPECT_EQ(0700U, ModeOf(folder.path() + "/made"));
  EXPECT_EQ(0700U, ModeOf(cache));
  const std::string file = cef_testing::CookieFilePath(cache);
  EXPECT_EQ(0600U, ModeOf(file));
  // The database and whatever the store keeps beside it (a journal).
  for (const auto& entry : std::filesystem::directory_iterator(cache)) {
    const std::string path = entry.path().string();
    if (path.compare(0, file.size(), file) != 0) continue;
    EXPECT_EQ(0600U, ModeOf(path)) << path;
  }

  const ToolRun list = RunCookieTool({cache, "list"});
  ASSERT_EQ(0, list.status) << list.output;
  EXPECT_NE(std::string::npos, list.output.find("kept=one room.example.com\n")) << list.output;
  EXPECT_EQ(std::string::npos, list.output.find("gone=")) << list.output;
}

}  // namespace
