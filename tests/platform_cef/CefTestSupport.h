// Small helpers shared by the framework tests.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "include/cef_app.h"

namespace cef_test {

// Polls until `condition` holds, pumping the main loop when `pump_ui` is set
// (main thread, initialised framework only). Gives up after 20 seconds.
inline bool WaitUntil(const std::function<bool()>& condition, bool pump_ui = false) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (pump_ui) CefDoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A fresh folder, removed with everything in it when this goes.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/cef-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    path_ = dir ? dir : "";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace cef_test
