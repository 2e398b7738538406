// The framework is loaded but not initialised: no thread takes work yet.
#include <atomic>

#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "include/cef_task.h"

namespace {

// The private destructor leaves the reference count as the way to destroy a task, so `destroyed`
// counts released tasks.
class CountedTask : public CefTask {
 public:
  CountedTask(std::atomic<int>* runs, std::atomic<int>* destroyed)
      : runs_(runs), destroyed_(destroyed) {}
  void Execute() override { ++*runs_; }

 private:
  ~CountedTask() override { ++*destroyed_; }
  std::atomic<int>* runs_;
  std::atomic<int>* destroyed_;
  IMPLEMENT_REFCOUNTING(CountedTask);
};

TEST(BeforeInitializeTest, PostingDropsAndReleasesTheTask) {
  std::atomic<int> runs{0};
  std::atomic<int> destroyed{0};
  const CefThreadId threads[] = {TID_UI, TID_IO, TID_FILE, TID_FILE_USER_BLOCKING, TID_RENDERER};
  for (CefThreadId thread : threads) {
    // The call holds the sole reference to the new task, so a refused post must destroy it without
    // running it.
    EXPECT_FALSE(CefPostTask(thread, new CountedTask(&runs, &destroyed))) << thread;
    EXPECT_FALSE(CefPostDelayedTask(thread, new CountedTask(&runs, &destroyed), 10)) << thread;
  }
  EXPECT_EQ(0, runs.load());
  // Five threads with one plain and one delayed post each make 10 tasks.
  EXPECT_EQ(10, destroyed.load());
}

TEST(BeforeInitializeTest, OnlyTheMainThreadIsKnown) {
  // The main thread already counts as TID_UI before initialisation.
  EXPECT_TRUE(CefCurrentlyOn(TID_UI));
  EXPECT_FALSE(CefCurrentlyOn(TID_IO));
  EXPECT_FALSE(CefCurrentlyOn(TID_FILE));
}

// There is nothing to compare here: the test passes when the four calls return without crashing.
TEST(BeforeInitializeTest, LoopCallsAndShutdownAreRefused) {
  CefDoMessageLoopWork();
  CefRunMessageLoop();  // would never return if it ran the loop
  CefShutdown();
  CefQuitMessageLoop();
}

}  // namespace
