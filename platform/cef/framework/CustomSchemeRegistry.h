// The custom schemes registered in this process, with their option bits.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cef_framework {

class CustomSchemeRegistry {
 public:
  typedef std::vector<std::pair<std::string, int>> Entries;

  // Names are stored lower-cased; an invalid or repeated name, or unknown
  // option bits, are refused and logged.
  bool Add(const std::string& name, int options);
  Entries Registered() const;

 private:
  static bool IsValidName(const std::string& name);

  mutable std::mutex lock_;
  Entries entries_;
};

}  // namespace cef_framework
