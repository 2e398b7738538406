// The module's log folder as the plug-in process starts.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "FrameProducer.h"
#include "gtest/gtest.h"
#include "host/PluginHost.h"

namespace {

// Loads the plug-in into the test process with HOME set to a temporary folder and checks what
// starting and unloading do to the log folder. HOME and the aged files have to be in place before
// Load, because the old logs are removed during it. The new log is read only after the host's
// scope has ended.
const char kPluginBundle[] = VANTIR_BUNDLE_DIR "/Contents/Frameworks/plugins/Vidorra.plugin";

std::string ExecutableName() {
  char path[1024];
  // readlink adds no terminating zero, so one byte is kept free for it.
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return "";
  path[length] = '\0';
  std::string text(path);
  // Only the part after the last slash is kept, because the log folder is named after the
  // executable.
  return text.substr(text.rfind('/') + 1);
}

void MakeFileAged(const std::string& path, int days) {
  std::ofstream(path) << "old\n";
  struct timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= days * 86400L;
  // utimes takes the access time first and the modification time second; both are set back.
  times[1] = times[0];
  utimes(path.c_str(), times);
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(ModuleLogTest, StartRemovesWeekOldLogsAndWritesANewOne) {
  char folder[] = "/tmp/vidorra-home-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("HOME", folder, 1);
  const std::string log_dir = std::string(folder) + "/Library/Application Support/kovppapi/" +
                              ExecutableName() + "/log";
  ASSERT_EQ(std::system(("mkdir -p '" + log_dir + "'").c_str()), 0);
  MakeFileAged(log_dir + "/eight-days.log", 8);
  MakeFileAged(log_dir + "/six-days.log", 6);
  {
    ppapi_host::PluginHost host;
    ASSERT_TRUE(host.Load(kPluginBundle, nullptr));
    EXPECT_FALSE(Exists(log_dir + "/eight-days.log"));
    EXPECT_TRUE(Exists(log_dir + "/six-days.log"));
    ASSERT_NE(host.CreateInstance({{"id", "tile1"}}), 0);
  }
  // Unloading writes the queue out: the new file has the header and the
  // module's version line.
  std::string log_text;
  // The pattern picks the new log, whose name holds a time and process id the test cannot know,
  // and passes over six-days.log.
  ASSERT_EQ(std::system(("cat '" + log_dir + "'/*_Pid_*.log > '" + std::string(folder) +
                         "/all.txt'")
                            .c_str()),
            0);
  std::ifstream all(std::string(folder) + "/all.txt");
  log_text.assign(std::istreambuf_iterator<char>(all), std::istreambuf_iterator<char>());
  // Finding the text at position 0 means the file starts with it.
  EXPECT_EQ(log_text.rfind("Log file created at: ", 0), 0u);
  EXPECT_NE(log_text.find(":VERSION 1.0.2,build 2018.3.27.4.17,No flicker.\n"), std::string::npos);
  EXPECT_NE(log_text.find("CreateInstance:Enter\n"), std::string::npos);
  // This line is logged while the module is being destroyed, so it proves that even the last
  // messages reach the file.
  EXPECT_NE(log_text.find("~MediaPlayerModule:Enter\n"), std::string::npos);
  EXPECT_EQ(std::system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}

}  // namespace
