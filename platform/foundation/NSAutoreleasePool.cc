#include "Foundation/NSAutoreleasePool.h"

#include "PlatformLog.h"

namespace {

// The pools of one thread, innermost on top, and what was autoreleased with
// no pool; those go when the thread ends.
struct ThreadPools {
  NSAutoreleasePool* top = nullptr;
  std::vector<id> orphans;

  ~ThreadPools() {
    ended = true;
    while (!orphans.empty()) {
      std::vector<id> batch;
      batch.swap(orphans);
      for (id object : batch) object->release();
    }
  }
  static thread_local bool ended;
};

thread_local bool ThreadPools::ended = false;
thread_local ThreadPools t_pools;

}  // namespace

NSAutoreleasePool::NSAutoreleasePool() : outer_(t_pools.top) { t_pools.top = this; }

NSAutoreleasePool::~NSAutoreleasePool() {
  bool on_stack = false;
  for (NSAutoreleasePool* pool = t_pools.top; pool != nullptr; pool = pool->outer_) {
    if (pool == this) on_stack = true;
  }
  if (!on_stack) {
    platform::LogPlatformError("Foundation", "autorelease pool ended on another thread");
    ReleaseObjects();
    return;
  }
  while (t_pools.top != this) delete t_pools.top;  // inner pools go first
  ReleaseObjects();
  t_pools.top = outer_;
}

void NSAutoreleasePool::drain() { release(); }

// Releasing may autorelease more objects into this pool; they go too.
void NSAutoreleasePool::ReleaseObjects() {
  while (!objects_.empty()) {
    std::vector<id> batch;
    batch.swap(objects_);
    for (id object : batch) object->release();
  }
}

void NSAutoreleasePool::addObject(id object) {
  if (object == nullptr) return;
  if (ThreadPools::ended) {
    object->release();
    return;
  }
  if (t_pools.top != nullptr) {
    t_pools.top->objects_.push_back(object);
  } else {
    t_pools.orphans.push_back(object);
  }
}
