/*
 * Checks the reference counting that framework objects and tasks depend on, and the lock helpers.
 * Test objects report their destruction through a counter or flag owned by the test, so it can
 * tell exactly when the last reference went. The cases run from one object seen through two
 * interfaces, over assignment and moves, to concurrent use and custom destruction.
 */
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "include/base/cef_lock.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_task.h"

namespace {

// One object behind two framework interfaces, counted once.
class TwoInterfaces : public CefTask, public CefBrowserProcessHandler {
 public:
  // The counter belongs to the test and must outlive the object, whose destructor adds to it.
  explicit TwoInterfaces(int* destroyed) : destroyed_(destroyed) {}
  void Execute() override {}

 private:
  // Private, so outside code cannot delete the object or put it on the stack; the counting code
  // inside the class does the deleting.
  ~TwoInterfaces() override { ++*destroyed_; }
  int* destroyed_;
  // One count overrides AddRef and Release for both bases, so either interface keeps the whole
  // object alive.
  IMPLEMENT_REFCOUNTING(TwoInterfaces);
};

TEST(RefCountingTest, InterfacesShareOneCount) {
  int destroyed = 0;
  CefRefPtr<CefTask> task = new TwoInterfaces(&destroyed);
  EXPECT_TRUE(task->HasOneRef());
  // The two interfaces are unrelated types, so the way from one to the other leads through the
  // concrete class.
  CefRefPtr<CefBrowserProcessHandler> handler =
      static_cast<TwoInterfaces*>(task.get());
  EXPECT_FALSE(task->HasOneRef());
  EXPECT_TRUE(handler->HasAtLeastOneRef());
  task = nullptr;
  EXPECT_EQ(0, destroyed);
  EXPECT_TRUE(handler->HasOneRef());
  handler = nullptr;
  EXPECT_EQ(1, destroyed);
}

TEST(RefCountingTest, PointerAssignmentsKeepCountsRight) {
  int destroyed = 0;
  TwoInterfaces* raw = new TwoInterfaces(&destroyed);
  CefRefPtr<TwoInterfaces> first(raw);
  // The old reference must not be dropped before the new one is taken: with a count of 1 that
  // would reach zero and delete the object being assigned.
  first = raw;  // self-assignment must not drop the object
  first = first;
  EXPECT_EQ(0, destroyed);
  EXPECT_TRUE(first->HasOneRef());

  CefRefPtr<CefTask> as_base = first;  // from CefRefPtr<U>
  EXPECT_TRUE(as_base == first);
  EXPECT_TRUE(as_base.get() == raw);
  CefRefPtr<CefTask> moved = std::move(as_base);
  // A move leaves its source null and the count unchanged.
  EXPECT_FALSE(as_base);
  EXPECT_TRUE(moved != nullptr);

  CefRefPtr<TwoInterfaces> other = new TwoInterfaces(&destroyed);
  EXPECT_TRUE(other != first);
  // Ordered by address, as sets of references need.
  EXPECT_EQ(2U, (std::set<CefRefPtr<TwoInterfaces>>{first, other, first}.size()));
  other = first;  // the second object goes
  EXPECT_EQ(1, destroyed);
  first = nullptr;
  other = nullptr;
  // The first object is still alive, because the moved CefTask reference holds it.
  EXPECT_EQ(1, destroyed);
  moved = nullptr;
  EXPECT_EQ(2, destroyed);
}

TEST(RefCountingTest, ConcurrentCopiesReleaseExactlyOnce) {
  int destroyed = 0;
  CefRefPtr<CefTask> shared = new TwoInterfaces(&destroyed);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Captured by value, so a thread holds a reference of its own while its 10000 rounds copy, add
    // and release.
    threads.emplace_back([shared] {
      for (int i = 0; i < 10000; ++i) {
        CefRefPtr<CefTask> copy = shared;
        copy->AddRef();
        copy->Release();
      }
    });
  }
  // After the joins the threads' captured references are gone, so the count must be back at
  // exactly one. A lost update would leave it higher or destroy the object early.
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(shared->HasOneRef());
  shared = nullptr;
  EXPECT_EQ(1, destroyed);
}

struct DestructLog {
  static int custom_destructs;
};
int DestructLog::custom_destructs = 0;

// The traits name Traited before it is defined, and Traited in turn names the traits as its base's
// argument.
class Traited;
struct RecordingTraits {
  static void Destruct(const Traited* object);
};

class Traited : public base::RefCountedThreadSafe<Traited, RecordingTraits> {
 private:
  // The destructor is private and the traits do the deleting, so they need access.
  friend struct RecordingTraits;
  friend class base::RefCountedThreadSafe<Traited, RecordingTraits>;
  ~Traited() = default;
};

// Defined after Traited because delete needs the complete type.
void RecordingTraits::Destruct(const Traited* object) {
  ++DestructLog::custom_destructs;
  delete object;
}

// Uses the default traits, so dropping the last reference deletes the object directly.
class Plain : public base::RefCountedThreadSafe<Plain> {
 public:
  explicit Plain(bool* destroyed) : destroyed_(destroyed) {}

 private:
  friend class base::RefCountedThreadSafe<Plain>;
  ~Plain() { *destroyed_ = true; }
  bool* destroyed_;
};

TEST(RefCountingTest, ThreadSafeCountsUseTheirTraits) {
  {
    scoped_refptr<Traited> object = new Traited();
    scoped_refptr<Traited> copy = object;
    EXPECT_FALSE(object->HasOneRef());
  }
  // Two references were released but the traits ran once, on the last of them.
  EXPECT_EQ(1, DestructLog::custom_destructs);

  bool destroyed = false;
  scoped_refptr<Plain> plain = new Plain(&destroyed);
  plain = nullptr;
  EXPECT_TRUE(destroyed);
}

TEST(LockTest, AutoUnlockLetsOthersIn) {
  base::Lock lock;
  auto other_thread_can_take = [&lock] {
    bool taken = false;
    // The attempt is made on another thread because the question is whether others can take the
    // lock while this one holds it. A successful attempt is undone at once, so the probe leaves
    // the lock as it found it.
    std::thread([&] {
      taken = lock.Try();
      if (taken) lock.Release();
    }).join();
    return taken;
  };
  base::AutoLock hold(lock);
  EXPECT_FALSE(other_thread_can_take());
  {
    // Gives the lock up for this scope and takes it back at the end, as the last check shows.
    base::AutoUnlock release(lock);
    EXPECT_TRUE(other_thread_can_take());
  }
  EXPECT_FALSE(other_thread_can_take());
}

}  // namespace
