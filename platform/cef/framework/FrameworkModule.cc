/*
 * Keeps the list of modules that take part in start-up and shutdown. The first registration
 * creates the list, whichever module that is, so nothing depends on the order in which static
 * instances are built. A module's destructor takes it off the list, and callers work on a sorted
 * copy.
 */
#include "framework/FrameworkModule.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace cef_framework {

namespace {

// Made on first use and deleted when the last module leaves, so it is gone
// when the library is unloaded and never used after its modules died.
struct Registry {
  std::mutex lock;
  std::vector<FrameworkModule*> modules;
};

std::atomic<Registry*> g_registry{nullptr};

Registry* GetRegistry() {
  Registry* registry = g_registry.load(std::memory_order_acquire);
  if (registry) return registry;
  Registry* fresh = new Registry();
  // Two threads may both find no registry. The exchange lets one win; the loser deletes its own
  // and returns the winner's, which the failed exchange stored in `registry`.
  if (g_registry.compare_exchange_strong(registry, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return registry;
}

}  // namespace

FrameworkModule::~FrameworkModule() {
  Registry* registry = g_registry.load(std::memory_order_acquire);
  if (!registry) return;
  bool empty;
  {
    std::lock_guard<std::mutex> guard(registry->lock);
    auto& modules = registry->modules;
    modules.erase(std::remove(modules.begin(), modules.end(), this), modules.end());
    empty = modules.empty();
  }
  if (empty && g_registry.compare_exchange_strong(registry, nullptr)) delete registry;
}

void RegisterFrameworkModule(FrameworkModule* module) {
  Registry* registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry->lock);
  registry->modules.push_back(module);
}

std::vector<FrameworkModule*> FrameworkModules() {
  Registry* registry = g_registry.load(std::memory_order_acquire);
  if (!registry) return {};
  std::vector<FrameworkModule*> modules;
  {
    std::lock_guard<std::mutex> guard(registry->lock);
    modules = registry->modules;
  }
  // Sorted after the lock is dropped, since Order is the module's own code. The sort is stable, so
  // equal orders keep registration order.
  std::stable_sort(modules.begin(), modules.end(),
                   [](FrameworkModule* a, FrameworkModule* b) { return a->Order() < b->Order(); });
  return modules;
}

}  // namespace cef_framework
