// The well-known paths of CefGetPath.
#pragma once

#include <string>

namespace cef_framework {

class FrameworkPaths {
 public:
  // False for an unknown key or a path that cannot be found.
  static bool Get(int key, std::string* path);

  // The bundle's Contents/Resources when `executable` lies in
  // X.app/Contents/MacOS, else the executable's folder.
  static std::string ResourcesDirFor(const std::string& executable);

 private:
  static std::string Executable();
  static std::string ModuleDir();
  static std::string TempDir();
  static std::string Parent(const std::string& path);
};

}  // namespace cef_framework
