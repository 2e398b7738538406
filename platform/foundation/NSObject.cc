/*
 * Implements reference counting for the object classes, and a way to run work on the main thread.
 * An object lives until release() takes its count from 1 to 0, unless MakePermanent() has pinned
 * the count. Sending a selector to the main thread retains the receiver and argument, then passes
 * a closure to PerformOnMainThread, which runs it inside its own autorelease pool.
 */
#include "Foundation/NSObject.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "Foundation/NSAutoreleasePool.h"
#include "MainRunLoop.h"
#include "PlatformLog.h"

namespace {
constexpr NSUInteger kPermanent = NSUIntegerMax;
}  // namespace

NSObject::NSObject() = default;

NSObject::~NSObject() = default;

id NSObject::retain() {
  if (!IsPermanent()) retain_count_.fetch_add(1, std::memory_order_relaxed);
  return this;
}

void NSObject::release() {
  if (IsPermanent()) return;
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
  // acquire-release order makes writes by other threads that released earlier visible before the
  // destructor runs.
  if (retain_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

NSUInteger NSObject::retainCount() const { return retain_count_.load(std::memory_order_relaxed); }

id NSObject::autorelease() {
  NSAutoreleasePool::addObject(this);
  return this;
}

BOOL NSObject::isEqual(id other) const { return other == this; }

NSUInteger NSObject::hash() const { return reinterpret_cast<NSUInteger>(this); }

// The maximum count serves as a marker: retain() and release() leave it alone, so the object is
// never deleted through them.
void NSObject::MakePermanent() { retain_count_.store(kPermanent); }

bool NSObject::IsPermanent() const {
  return retain_count_.load(std::memory_order_relaxed) == kPermanent;
}

void NSObject::performSelectorOnMainThread_withObject_waitUntilDone(SEL selector, id arg,
                                                                    BOOL wait) {
  if (!selector || selector.arity() > 1) {
    platform::LogPlatformError(
        "Foundation", "performSelectorOnMainThread: selector must take at most one object");
    return;
  }
  // The closure captures raw pointers, so these references keep both objects alive until it has
  // run, even if the caller releases them at once.
  NSObject* self = retain();
  if (arg != nullptr) arg->retain();
  platform::PerformOnMainThread(
      [self, selector, arg] {
        selector.Send(self, arg);
        if (arg != nullptr) arg->release();
        self->release();
      },
      wait);
}

namespace platform {

namespace {

// Lets a thread wait for a task it handed to the main loop.
struct Completion {
  std::mutex lock;
  std::condition_variable signal;
  bool done = false;
};

}  // namespace

void PerformOnMainThread(std::function<void()> work, bool wait) {
  auto in_pool = [work = std::move(work)] {
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    work();
    pool->release();
  };
  // Blocking the main thread on a task that only the main loop can run would never end, so the
  // work runs in place here.
  if (wait && MainRunLoop::IsMainThread()) {
    in_pool();
    return;
  }
  if (!wait) {
    MainRunLoop::Get().Post(std::move(in_pool));
    return;
  }
  auto completion = std::make_shared<Completion>();
  MainRunLoop::Get().Post([in_pool, completion] {
    in_pool();
    std::lock_guard<std::mutex> guard(completion->lock);
    completion->done = true;
    completion->signal.notify_all();
  });
  std::unique_lock<std::mutex> guard(completion->lock);
  // The predicate covers both a spurious wakeup and a task that finished before this thread began
  // to wait.
  completion->signal.wait(guard, [&] { return completion->done; });
}

}  // namespace platform
