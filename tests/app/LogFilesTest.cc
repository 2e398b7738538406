// Both log files hold page and engine text: the user's alone, whatever the
// umask.
#include "LogFiles.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "FrameworkFixture.h"
#include "Utility.h"
#include "easylogging++.h"
#include "gtest/gtest.h"

namespace client {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// The program's own log file in `folder` (named "cef_" + time).
std::string ProgramLogFile(const std::string& folder) {
  std::string found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.compare(0, 4, "cef_") == 0) found = folder + "/" + name;
    }
    closedir(dir);
  }
  return found;
}

class LogFilesTest : public vantir_test::FrameworkTest {
 protected:
  void SetUp() override {
    // The log folder's parents, as a user's home has them.
    const std::string home = getenv("HOME");
    mkdir((home + "/Library").c_str(), 0700);
    mkdir((home + "/Library/Application Support").c_str(), 0700);
    // A permissive umask, so that only the code under test can narrow the mode.
    previous_umask_ = umask(0);
  }
  void TearDown() override {
    umask(previous_umask_);
    // Later tests in this process log nowhere.
    el::Configurations config;
    config.setToDefault();
    config.setGlobally(el::ConfigurationType::ToFile, "false");
    el::Loggers::reconfigureLogger("default", config);
  }
  mode_t previous_umask_ = 0;
};

TEST_F(LogFilesTest, BothLogFilesAreReadableByTheUserOnly) {
  ASSERT_TRUE(ConfigPrivateLog());
  LOG(INFO) << "private line";
  el::Loggers::flushAll();
  std::string folder;
  ASSERT_TRUE(Utility::GetLogPath(folder));
  const std::string program_log = ProgramLogFile(folder);
  ASSERT_FALSE(program_log.empty());
  std::stringstream text;
  text << std::ifstream(program_log).rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("private line"));
  EXPECT_EQ(0600u, ModeOf(program_log));
  // The umask is the caller's again.
  EXPECT_EQ(0u, umask(0));

  const std::string framework_log = CreateFrameworkLogFile();
  ASSERT_FALSE(framework_log.empty());
  EXPECT_EQ(folder, framework_log.substr(0, folder.size()));
  EXPECT_EQ(0600u, ModeOf(framework_log));
  // Appending, as the framework does, keeps the mode.
  std::ofstream(framework_log, std::ios::app) << "framework line\n";
  EXPECT_EQ(0600u, ModeOf(framework_log));
}

}  // namespace
}  // namespace client
