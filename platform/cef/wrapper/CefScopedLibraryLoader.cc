#include "include/wrapper/cef_library_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "wrapper/FrameworkLibrary.h"

namespace {

const char kFrameworkLibrary[] = "BrowserFramework.framework/libBrowserFramework.so";

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return std::string();
  const std::string executable(path, static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

const CefFrameworkEntryTable* FindEntryTable(void* handle) {
  void* symbol = dlsym(handle, CEF_FRAMEWORK_ENTRY_SYMBOL);
  if (!symbol) return nullptr;
  const CefFrameworkEntryTable* table = reinterpret_cast<CefFrameworkEntryFunction>(symbol)();
  // A table from another build of the framework may lack fields we call.
  if (!table || table->size < sizeof(CefFrameworkEntryTable)) return nullptr;
  return table;
}

}  // namespace

CefScopedLibraryLoader::CefScopedLibraryLoader() : handle_(nullptr) {}

CefScopedLibraryLoader::~CefScopedLibraryLoader() {
  if (!handle_) return;
  const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable();
  cef_wrapper::RemoveFrameworkTable();
  // Unmapping running code or objects the program still holds would crash
  // later; such a framework stays mapped until the process exits.
  if (table && table->prepare_unload()) dlclose(handle_);
}

bool CefScopedLibraryLoader::LoadInMain() {
  const std::string dir = ExecutableDirectory();
  if (dir.empty()) return false;
  return Load(dir + "/../Frameworks/" + kFrameworkLibrary);
}

bool CefScopedLibraryLoader::LoadInHelper() {
  const std::string dir = ExecutableDirectory();
  if (dir.empty()) return false;
  return Load(dir + "/../../../" + kFrameworkLibrary);
}

bool CefScopedLibraryLoader::Load(const std::string& library_path) {
  if (handle_ || cef_wrapper::FrameworkTable()) return false;
  void* handle = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    dlerror();  // leave no pending message behind
    return false;
  }
  const CefFrameworkEntryTable* table = FindEntryTable(handle);
  if (!table || !cef_wrapper::InstallFrameworkTable(table)) {
    dlclose(handle);
    dlerror();
    return false;
  }
  handle_ = handle;
  return true;
}
