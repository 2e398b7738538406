/*
 * Finds well-known paths by asking the system about the running process. The helpers report
 * failure as an empty string and Parent passes an empty string on, so Get needs a single test at
 * the end.
 */
#include "framework/services/FrameworkPaths.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "include/cef_path_util.h"

namespace cef_framework {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Resolves symbolic links and relative parts; empty when the path is null or does not exist.
std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  return path && realpath(path, resolved) ? std::string(resolved) : std::string();
}

}  // namespace

bool FrameworkPaths::Get(int key, std::string* path) {
  std::string found;
  switch (key) {
    case PK_DIR_EXE:
      found = Parent(Executable());
      break;
    case PK_DIR_MODULE:
      found = ModuleDir();
      break;
    case PK_DIR_TEMP:
      found = TempDir();
      break;
    case PK_FILE_EXE:
      found = Executable();
      break;
    case PK_DIR_RESOURCES:
      found = ResourcesDirFor(Executable());
      break;
    default:
      return false;
  }
  // On failure the caller's string keeps its old value.
  if (found.empty()) return false;
  *path = found;
  return true;
}

// For /Apps/X.app/Contents/MacOS/X the folder ends in /Contents/MacOS and its grandparent in .app,
// giving /Apps/X.app/Contents/Resources. For /opt/tool/app it is /opt/tool.
std::string FrameworkPaths::ResourcesDirFor(const std::string& executable) {
  const std::string folder = Parent(executable);
  const std::string contents = Parent(folder);
  if (EndsWith(folder, "/Contents/MacOS") && EndsWith(Parent(contents), ".app")) {
    return contents + "/Resources";
  }
  return folder;
}

std::string FrameworkPaths::Executable() { return RealPath("/proc/self/exe"); }

std::string FrameworkPaths::ModuleDir() {
  Dl_info info;
  // Looks up the address of this very function, so the answer is the binary holding this code,
  // which may be a library and not the executable.
  if (!dladdr(reinterpret_cast<void*>(&FrameworkPaths::ModuleDir), &info)) return std::string();
  return Parent(RealPath(info.dli_fname));
}

std::string FrameworkPaths::TempDir() {
  std::string dir;
  const char* variable = std::getenv("TMPDIR");
  // An empty variable counts as unset.
  dir = variable && *variable ? variable : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty string.
std::string FrameworkPaths::Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace cef_framework
