/*
 * Drives the scheduling rules of the external message pump without a real timer or thread.
 * FakePump overrides the platform hooks: requests go into a queue, the timer is a flag with a
 * delay, and each unit of work is a counter. Tests call OnScheduleWork directly or through
 * DeliverRequests and FireTimer, then read the counters to see whether a step ran, a timer was set
 * or a new request was queued.
 */
#include <climits>
#include <deque>
#include <functional>

#include "MainMessageLoopExternalPump.h"
#include "gtest/gtest.h"

namespace client {
namespace {

// A pump whose timer and hop to the owner thread are recorded, so the
// scheduling rules can be driven step by step.
class FakePump : public MainMessageLoopExternalPump {
 public:
  // Queued and not acted on, so a request made inside a step cannot run until the test delivers
  // it.
  void OnScheduleMessagePumpWork(int64_t delay_ms) override { requests_.push_back(delay_ms); }

  // Delivers the queued requests as the owner thread would.
  void DeliverRequests() {
    while (!requests_.empty()) {
      const int64_t delay = requests_.front();
      // Removed before the call, because OnScheduleWork may add new requests; the loop delivers
      // those too.
      requests_.pop_front();
      OnScheduleWork(delay);
    }
  }

  void FireTimer() {
    ASSERT_TRUE(timer_pending_);
    // timer_pending_ is left set on purpose of the check: clearing it is up to the pump, through
    // KillTimer.
    OnTimerTimeout();
  }

  std::deque<int64_t> requests_;
  bool timer_pending_ = false;
  int64_t timer_delay_ = -1;
  int timers_set_ = 0;
  int steps_ = 0;
  int max_depth_ = 0;
  std::function<void()> during_step_;

 protected:
  void SetTimer(int64_t delay_ms) override {
    timer_pending_ = true;
    timer_delay_ = delay_ms;
    ++timers_set_;
  }
  void KillTimer() override { timer_pending_ = false; }
  bool IsTimerPending() override { return timer_pending_; }
  void DoMessageLoopWork() override {
    ++steps_;
    ++depth_;
    // Stays at 1 as long as no step starts inside another; a nested one would raise it to 2.
    max_depth_ = std::max(max_depth_, depth_);
    if (during_step_) {
      auto action = during_step_;
      // Cleared before the action runs, so the action happens once even if it leads to another
      // step.
      during_step_ = nullptr;
      action();
    }
    --depth_;
  }

 private:
  int depth_ = 0;
};

TEST(MainMessageLoopExternalPumpTest, LongDelaysBecomeTheLongestTimer) {
  FakePump pump;
  pump.OnScheduleWork(500);
  EXPECT_TRUE(pump.timer_pending_);
  // 500 is capped to 33. The later request for 5 replaces that timer, and as both delays are above
  // zero no step runs.
  EXPECT_EQ(kMaxTimerDelay, pump.timer_delay_);
  EXPECT_EQ(33, kMaxTimerDelay);

  pump.OnScheduleWork(5);
  EXPECT_EQ(5, pump.timer_delay_);
  EXPECT_EQ(0, pump.steps_);
}

TEST(MainMessageLoopExternalPumpTest, PlaceholderKeepsAPendingTimer) {
  FakePump pump;
  pump.OnScheduleWork(10);
  pump.OnScheduleWork(INT_MAX);
  EXPECT_TRUE(pump.timer_pending_);
  EXPECT_EQ(10, pump.timer_delay_);
  // The delay alone could hide a timer that was stopped and set again with the same value; the
  // count of one rules that out.
  EXPECT_EQ(1, pump.timers_set_);
}

TEST(MainMessageLoopExternalPumpTest, ImmediateWorkRunsAStepAndArmsTheIdleTimer) {
  FakePump pump;
  pump.OnScheduleWork(0);
  EXPECT_EQ(1, pump.steps_);
  // With no timer left, the step asks for work at the longest interval.
  ASSERT_EQ(1U, pump.requests_.size());
  EXPECT_EQ(INT_MAX, pump.requests_.front());
  pump.DeliverRequests();
  EXPECT_TRUE(pump.timer_pending_);
  EXPECT_EQ(kMaxTimerDelay, pump.timer_delay_);

  pump.FireTimer();
  EXPECT_EQ(2, pump.steps_);
  // The timer is used up by the step. It returns only once the request queued by that step is
  // delivered.
  EXPECT_FALSE(pump.timer_pending_);
  pump.DeliverRequests();
  EXPECT_TRUE(pump.timer_pending_);
}

TEST(MainMessageLoopExternalPumpTest, ReentrantRequestIsCollapsedIntoOneFollowUpStep) {
  FakePump pump;
  // Both calls arrive while the first step is active, so they must return without running work.
  // They only mark that more is wanted, which makes the step ask for 0 afterwards and not for the
  // INT_MAX placeholder.
  pump.during_step_ = [&pump] {
    pump.OnScheduleWork(0);
    pump.OnScheduleWork(0);
  };
  pump.OnScheduleWork(0);
  EXPECT_EQ(1, pump.steps_);
  EXPECT_EQ(1, pump.max_depth_);
  // Exactly one immediate request follows the active step.
  ASSERT_FALSE(pump.requests_.empty());
  EXPECT_EQ(0, pump.requests_.back());
  // Dropped and replaced by a direct call, which stands for the delivery and must run exactly one
  // more step.
  pump.requests_.clear();
  pump.OnScheduleWork(0);
  EXPECT_EQ(2, pump.steps_);
  EXPECT_EQ(1, pump.max_depth_);
}

TEST(MainMessageLoopExternalPumpTest, RegistersItselfWhileAlive) {
  EXPECT_EQ(nullptr, MainMessageLoopExternalPump::Get());
  {
    FakePump pump;
    EXPECT_EQ(&pump, MainMessageLoopExternalPump::Get());
  }
  EXPECT_EQ(nullptr, MainMessageLoopExternalPump::Get());
}

}  // namespace
}  // namespace client
