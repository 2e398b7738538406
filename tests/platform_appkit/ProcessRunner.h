// Runs a program with a changed environment and collects its output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform_test {

struct ProcessResult {
  int exit_code = -1;  // -1 when it did not exit normally in time
  std::string output;  // standard output and standard error
};

// `environment` entries replace or add variables; an empty value removes one.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment);

// A fresh folder under the system's temporary folder, removed with its
// contents at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& name_hint = "platform test");
  ~TempDir();
  const std::string& path() const { return path_; }

  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

 private:
  std::string path_;
};

bool WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
int ModeOf(const std::string& path);  // -1 when missing; follows links

}  // namespace platform_test
