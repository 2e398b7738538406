// The main loop on its own: order, threads, timers and modes, nesting, stop
// and signals.
#include <signal.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CoreFoundation/CoreFoundation.h"
#include "LoopTestSupport.h"
#include "MainRunLoop.h"
#include "gtest/gtest.h"

namespace {

using platform::MainRunLoop;
using platform_test::RunLoopUntil;
using platform_test::RunLoopWithWatchdog;

MainRunLoop& Loop() { return MainRunLoop::Get(); }

// A task posted from a running task goes behind those already queued. Task 1 posts 4 behind 2, 3
// and the fourth task; that fourth task then posts 5 behind 4, which gives 1 to 5.
TEST(MainRunLoopTest, RunsTasksInPostedOrderIncludingTasksPostedByTasks) {
  std::vector<int> order;
  Loop().Post([&] {
    order.push_back(1);
    Loop().Post([&] { order.push_back(4); });
  });
  Loop().Post([&] { order.push_back(2); });
  Loop().Post([&] { order.push_back(3); });
  Loop().Post([&] {
    Loop().Post([&] {
      order.push_back(5);
      Loop().Stop();
    });
  });
  ASSERT_TRUE(RunLoopWithWatchdog());
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), order);
}

// Order is promised per posting thread, not between threads, so each thread gets its own list.
TEST(MainRunLoopTest, TasksFromOtherThreadsRunOnTheMainThreadInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kTasks = 200;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> off_main{0};
  // A plain int is enough, as are the plain vectors: they are touched by tasks on the main thread
  // and by the checks there. The atomic counter records tasks that ran elsewhere.
  int ran = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTasks; ++i) {
        Loop().Post([&, t, i] {
          if (!MainRunLoop::IsMainThread()) off_main++;
          seen[t].push_back(i);
          ++ran;
        });
      }
    });
  }
  // The condition is tested between loop turns on the main thread, so it reads the count without a
  // lock. It holds at 4 * 200 = 800 tasks.
  ASSERT_TRUE(RunLoopUntil([&] { return ran == kThreads * kTasks; }));
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(0, off_main.load());
  for (const auto& list : seen) {
    ASSERT_EQ(static_cast<std::size_t>(kTasks), list.size());
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(i, list[i]);
  }
}

TEST(MainRunLoopTest, OneShotTimerFiresOnceAndRepeatingTimerUntilCancelled) {
  int once = 0;
  int repeats = 0;
  Loop().AddTimer(0.01, 0, [&] { ++once; });
  // Declared before the timer is added because the callback captures it by reference to cancel
  // itself. The callback first runs once the loop is served, when the id is already assigned.
  MainRunLoop::TimerId repeating = 0;
  repeating = Loop().AddTimer(0.001, 0.001, [&] {
    // Cancels the timer from inside its own callback at the fifth firing; the later run must leave
    // the count at 5.
    if (++repeats == 5) Loop().CancelTimer(repeating);
  });
  EXPECT_TRUE(Loop().IsTimerValid(repeating));
  ASSERT_TRUE(RunLoopUntil([&] { return once == 1 && repeats == 5; }));
  EXPECT_FALSE(Loop().IsTimerValid(repeating));
  // Nothing fires any more.
  Loop().RunInMode(platform::kDefaultRunLoopMode, 0.05, false);
  EXPECT_EQ(1, once);
  EXPECT_EQ(5, repeats);
}

TEST(MainRunLoopTest, TimersFireOnlyInTheirModesAndCommonModesInEveryMode) {
  int tracking_only = 0;
  int common = 0;
  // Due at once, so it would fire during the default mode run below if its mode were ignored.
  const auto tracking_timer =
      Loop().AddTimer(0, 0.001, [&] { ++tracking_only; }, {platform::kEventTrackingRunLoopMode});
  const auto common_timer =
      Loop().AddTimer(0, 0.001, [&] { ++common; }, {platform::kCommonRunLoopModes});

  // Three firings of the common timer prove the loop had time to fire timers, which gives the zero
  // for the tracking timer its meaning.
  ASSERT_TRUE(RunLoopUntil([&] { return common >= 3; }));
  EXPECT_EQ(0, tracking_only);

  // Reset so that the second run has to see the common timer fire in tracking mode too.
  common = 0;
  ASSERT_TRUE(RunLoopUntil([&] { return tracking_only >= 3 && common >= 3; },
                           std::chrono::seconds(10), platform::kEventTrackingRunLoopMode));
  // Both timers repeat and capture locals by reference, so they must be gone before the test
  // returns, as later tests use the same loop.
  Loop().CancelTimer(tracking_timer);
  Loop().CancelTimer(common_timer);
}

TEST(MainRunLoopTest, RunInModeReturnsAfterOneSourceOrAtItsTimeout) {
  int ran = 0;
  Loop().Post([&] { ++ran; });
  Loop().Post([&] { ++ran; });
  // With the last argument true, one call runs one task and returns: two queued tasks need two
  // calls, and neither waits out its 5 seconds.
  EXPECT_EQ(MainRunLoop::kHandledSource, Loop().RunInMode(platform::kDefaultRunLoopMode, 5, true));
  EXPECT_EQ(1, ran);
  EXPECT_EQ(MainRunLoop::kHandledSource, Loop().RunInMode(platform::kDefaultRunLoopMode, 5, true));
  EXPECT_EQ(2, ran);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MainRunLoop::kTimedOut, Loop().RunInMode(platform::kDefaultRunLoopMode, 0.05, true));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

// A limit far in the future (a "distant future" date) still waits for the
// next source instead of overflowing into an immediate return.
TEST(MainRunLoopTest, RunInModeWithAFarLimitWaitsForTheNextSource) {
  std::atomic<bool> posted{false};
  bool ran = false;
  // The 50 ms delay lets the main thread start waiting first. A limit that overflowed would return
  // at once with another result and leave the flag unset.
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    posted = true;
    Loop().Post([&] { ran = true; });
  });
  EXPECT_EQ(MainRunLoop::kHandledSource,
            Loop().RunInMode(platform::kDefaultRunLoopMode, 6.3e10, true));
  poster.join();
  EXPECT_TRUE(ran);

  bool fired = false;
  // The same check for a timer's due time: a delay of 1e12 seconds must not wrap round and fire
  // within the 20 ms run.
  const auto far_timer = Loop().AddTimer(1e12, 0, [&] { fired = true; });
  Loop().RunInMode(platform::kDefaultRunLoopMode, 0.02, false);
  EXPECT_FALSE(fired);
  Loop().CancelTimer(far_timer);
}

TEST(MainRunLoopTest, StopFromAnotherThreadEndsRun) {
  std::atomic<bool> running{false};
  // Set by a task, so the stopper calls Stop once the loop is really serving, not before Run has
  // started.
  Loop().Post([&] { running = true; });
  std::thread stopper([&] {
    while (!running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Loop().Stop();
  });
  EXPECT_TRUE(RunLoopWithWatchdog());
  stopper.join();
}

TEST(MainRunLoopTest, NestedRunReturnsToTheOuterRunWhichKeepsServing) {
  std::vector<std::string> events;
  Loop().Post([&] {
    events.push_back("outer task");
    // Queued before the inner Run starts, so the inner Run serves it at depth 2. Its Stop ends
    // that Run alone, and the outer task goes on after it.
    Loop().Post([&] {
      events.push_back("inner task");
      EXPECT_EQ(2, Loop().RunDepth());
      Loop().Stop();
    });
    Loop().Run();
    events.push_back("inner returned");
    Loop().Post([&] {
      events.push_back("outer again");
      Loop().Stop();
    });
  });
  ASSERT_TRUE(RunLoopWithWatchdog());
  EXPECT_EQ((std::vector<std::string>{"outer task", "inner task", "inner returned", "outer again"}),
            events);
  EXPECT_EQ(0, Loop().RunDepth());
}

// Two stops before Run returns are one stop: the next Run must serve again.
TEST(MainRunLoopTest, RepeatedStopDoesNotEndTheNextRun) {
  Loop().Post([&] {
    Loop().Stop();
    Loop().Stop();
  });
  ASSERT_TRUE(RunLoopWithWatchdog());
  bool ran = false;
  Loop().Post([&] {
    ran = true;
    Loop().Stop();
  });
  // A leftover stop would end this Run early, and the watchdog helper would still report true; the
  // flag checked below is what shows that the task was served.
  ASSERT_TRUE(RunLoopWithWatchdog());
  EXPECT_TRUE(ran);
}

// A stop handled by a nested RunInMode belongs to it, not to the outer Run.
TEST(MainRunLoopTest, StopInsideNestedRunInModeEndsOnlyThatRun) {
  std::vector<std::string> events;
  Loop().Post([&] {
    Loop().Post([&] { Loop().Stop(); });
    // The inner task both counts as a handled source and stops the loop; the result must report
    // the stop.
    const auto result = Loop().RunInMode(platform::kDefaultRunLoopMode, 5, true);
    events.push_back(result == MainRunLoop::kStopped ? "inner stopped" : "inner other");
    Loop().Post([&] {
      events.push_back("outer again");
      Loop().Stop();
    });
  });
  ASSERT_TRUE(RunLoopWithWatchdog());
  EXPECT_EQ((std::vector<std::string>{"inner stopped", "outer again"}), events);
}

// A short repeating timer whose work outlasts its interval must not keep
// the loop from its tasks.
TEST(MainRunLoopTest, BusyRepeatingTimerDoesNotStarveTasks) {
  int fired = 0;
  // Each firing works for 1 ms against an interval of 0.1 ms, so the timer is due again whenever
  // its callback returns.
  const auto timer = Loop().AddTimer(0, 0.0001, [&] {
    ++fired;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  bool task_ran = false;
  Loop().Post([&] {
    // Posting from a task makes the loop serve tasks twice while the timer stays due.
    Loop().Post([&] {
      task_ran = true;
      Loop().Stop();
    });
  });
  EXPECT_TRUE(RunLoopWithWatchdog(std::chrono::seconds(5)));
  Loop().CancelTimer(timer);
  EXPECT_TRUE(task_ran);
  EXPECT_GT(fired, 0);
}

TEST(MainRunLoopTest, SignalRunsItsHandlerOnTheMainThreadInsideTheLoop) {
  bool on_main = false;
  // Starts at -1, which is no run depth, so the check for 1 shows that the handler ran.
  int depth = -1;
  Loop().AddSignalHandler(SIGUSR1, [&] {
    on_main = MainRunLoop::IsMainThread();
    depth = Loop().RunDepth();
    Loop().Stop();
  });
  Loop().Post([] { raise(SIGUSR1); });
  ASSERT_TRUE(RunLoopWithWatchdog());
  EXPECT_TRUE(on_main);
  EXPECT_EQ(1, depth);

  // From another thread as well.
  on_main = false;
  // The signal may arrive before the loop starts or while it waits; in both cases the handler must
  // run on the main thread.
  std::thread sender([] { kill(getpid(), SIGUSR1); });
  ASSERT_TRUE(RunLoopWithWatchdog());
  sender.join();
  EXPECT_TRUE(on_main);
  // Replaces the handler, whose captures are locals of this test, before they go out of scope.
  Loop().AddSignalHandler(SIGUSR1, nullptr);
}

TEST(CFRunLoopTest, RunsAndStopsTheMainLoop) {
  EXPECT_EQ(CFRunLoopGetMain(), CFRunLoopGetCurrent());
  CFRunLoopRef other = nullptr;
  std::thread([&] { other = CFRunLoopGetCurrent(); }).join();
  EXPECT_NE(CFRunLoopGetMain(), other);

  bool ran = false;
  Loop().Post([&] {
    ran = true;
    CFRunLoopStop(CFRunLoopGetMain());
  });
  // Runs without a watchdog: the task posted above is what ends it.
  CFRunLoopRun();
  EXPECT_TRUE(ran);

  Loop().Post([] {});
  EXPECT_EQ(kCFRunLoopRunHandledSource, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 5, true));
  EXPECT_EQ(kCFRunLoopRunTimedOut, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, true));
  // A null mode gives the finished result instead of waiting for the timeout.
  EXPECT_EQ(kCFRunLoopRunFinished, CFRunLoopRunInMode(nullptr, 0.01, true));
}

}  // namespace
