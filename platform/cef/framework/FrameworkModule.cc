#include "framework/FrameworkModule.h"

#include <algorithm>
#include <mutex>

namespace cef_framework {

namespace {
// Function statics: modules register from other files' static objects, and
// everything here goes away with the library.
std::mutex& ModulesLock() {
  static std::mutex lock;
  return lock;
}
std::vector<FrameworkModule*>& Modules() {
  static std::vector<FrameworkModule*> modules;
  return modules;
}
}  // namespace

void RegisterFrameworkModule(FrameworkModule* module) {
  std::lock_guard<std::mutex> guard(ModulesLock());
  Modules().push_back(module);
}

std::vector<FrameworkModule*> FrameworkModules() {
  std::vector<FrameworkModule*> modules;
  {
    std::lock_guard<std::mutex> guard(ModulesLock());
    modules = Modules();
  }
  std::stable_sort(modules.begin(), modules.end(),
                   [](FrameworkModule* a, FrameworkModule* b) { return a->Order() < b->Order(); });
  return modules;
}

}  // namespace cef_framework
