#include "framework/FrameworkModule.h"

#include <algorithm>
#include <mutex>

namespace cef_framework {

namespace {
std::mutex& ModulesLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::vector<FrameworkModule*>& Modules() {
  static std::vector<FrameworkModule*>* modules = new std::vector<FrameworkModule*>;
  return *modules;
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
