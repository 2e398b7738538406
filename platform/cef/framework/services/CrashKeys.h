// The process's crash-report annotations.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace cef_framework {

class CrashKeys {
 public:
  static CrashKeys& Get();

  // Read on every call, so a test may switch it.
  static bool ReportingEnabled();

  // Nothing while reporting is off; an empty value clears the key, an empty
  // or overlong key is refused (logged).
  void Set(const std::string& key, const std::string& value);
  std::map<std::string, std::string> All();

 private:
  CrashKeys() = default;

  std::mutex lock_;
  std::map<std::string, std::string> keys_;
};

}  // namespace cef_framework
