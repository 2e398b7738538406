// A fresh HOME for each test, with the standard user folders the platform
// prepares, and small file helpers.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace shared_test {

class TestHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& home() const { return home_; }
  const std::string& root() const { return root_; }

  // Sets (or with `value` null, unsets) an environment variable until the
  // end of the test.
  void SetEnv(const char* name, const char* value);

 private:
  std::string root_;
  std::string home_;
  std::vector<std::pair<std::string, std::string>> saved_env_;
  std::vector<std::string> unset_env_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);  // without following a final link
mode_t ModeOf(const std::string& path);

}  // namespace shared_test
