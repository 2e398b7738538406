/*
 * Gives each test a temporary root with a HOME below it. SetEnv records what a variable was before
 * changing it, and TearDown restores from those records before deleting the root.
 */
#include "TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FoundationTesting.h"

namespace shared_test {

void TestHome::SetUp() {
  char pattern[] = "/tmp/vantir-shared-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  home_ = root_ + "/home";
  ASSERT_EQ(mkdir(home_.c_str(), 0700), 0);
  SetEnv("HOME", home_.c_str());
  platform::EnsureStandardUserFolders();
}

void TestHome::TearDown() {
  // Newest first: for a variable set twice, the oldest value is written last and wins.
  for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it)
    setenv(it->first.c_str(), it->second.c_str(), 1);
  // Runs after the restoring, so a variable that was unset at first ends unset even if later
  // changes recorded a value.
  for (const std::string& name : unset_env_) unsetenv(name.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TestHome::SetEnv(const char* name, const char* value) {
  const char* old = std::getenv(name);
  if (old != nullptr) {
    saved_env_.emplace_back(name, old);
  } else {
    unset_env_.push_back(name);
  }
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  // A link whose target is gone still exists here.
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

mode_t ModeOf(const std::string& path) {
  struct stat status;
  // A missing path gives 0, which no expected mode equals.
  if (stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

}  // namespace shared_test
