// The operating system's own programs (the product-version tool among them)
// are found on the command search path, as they are in /usr/bin there.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

std::string ToolsFolder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ToolsFolder), &info) == 0 || !info.dli_fname) return "";
  const std::string library = info.dli_fname;
  const std::size_t slash = library.rfind('/');
  if (slash == std::string::npos) return "";
  return library.substr(0, slash) + "/platform-tools";
}

bool AddToolsToSearchPath() {
  const std::string folder = ToolsFolder();
  if (folder.empty()) return false;
  const char* current = std::getenv("PATH");
  std::string path = current && *current ? current : "/usr/bin:/bin";
  if ((":" + path + ":").find(":" + folder + ":") != std::string::npos) return true;
  path += ":" + folder;
  return setenv("PATH", path.c_str(), 1) == 0;
}

[[maybe_unused]] const bool g_tools_on_path = AddToolsToSearchPath();

}  // namespace
