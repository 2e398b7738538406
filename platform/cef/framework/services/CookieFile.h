// The cookie file in the cache folder: JSON, mode 0600, replaced atomically.
#pragma once

#include <string>
#include <vector>

#include "framework/services/CanonicalCookie.h"

namespace cef_framework {

class CookieFile {
 public:
  // A missing file loads as empty. False with `error` set when the file
  // cannot be read or is damaged; `cookies` is then left empty.
  static bool Load(const std::string& path, std::vector<CanonicalCookie>* cookies,
                   std::string* error);
  // Writes a temporary file beside `path` and renames it over `path`.
  static bool Save(const std::string& path, const std::vector<CanonicalCookie>& cookies,
                   std::string* error);

 private:
  static std::string Serialize(const std::vector<CanonicalCookie>& cookies);
  static bool Deserialize(const std::string& text, std::vector<CanonicalCookie>* cookies,
                          std::string* error);
};

}  // namespace cef_framework
