// Timers over the main loop: modes, invalidation and who keeps whom alive.
#include <chrono>
#include <vector>

#include "AppKit/AppKit.h"
#include "LoopTestSupport.h"
#include "gtest/gtest.h"

namespace {

using platform_test::RunLoopUntil;
using Clock = std::chrono::steady_clock;

// Counts firings through three method shapes: one taking the timer, one taking a plain id and one
// taking nothing. Between them the tests cover each as a selector.
class TimerTarget : public NSObject {
 public:
  void tick(NSTimer* timer) {
    fired.push_back(Clock::now());
    // Stored without a retain, so it is fit for comparing identity while the test still has the
    // timer alive.
    last_timer = timer;
  }
  void tickId(id) { ++id_ticks; }
  void tickWithout() { ++bare_ticks; }

  std::vector<Clock::time_point> fired;
  NSTimer* last_timer = nullptr;
  int id_ticks = 0;
  int bare_ticks = 0;
};

class NSTimerTest : public ::testing::Test {
 protected:
  // The fixture holds the one reference that comes from new. The tests read retain counts against
  // it: 1 means no timer holds the target, 2 means one does.
  NSTimerTest() : pool_(new NSAutoreleasePool), target_(new TimerTarget) {}
  ~NSTimerTest() override {
    target_->release();
    pool_->release();
  }
  NSAutoreleasePool* pool_;
  TimerTarget* target_;
};

TEST_F(NSTimerTest, CommonModeTimerFiresWhileTrackingAndInvalidateStopsIt) {
  NSTimer* timer = NSTimer::timerWithTimeInterval_target_selector_userInfo_repeats(
      0.001, target_, &TimerTarget::tick, nil, YES);
  NSRunLoop::currentRunLoop()->addTimer_forMode(timer, NSRunLoopCommonModes);
  // One count is the fixture's and the other the timer's.
  EXPECT_EQ(2U, target_->retainCount());

  // The loop runs in the tracking mode although the timer was added for the common modes, so three
  // firings show that tracking belongs to them.
  ASSERT_TRUE(RunLoopUntil([&] { return target_->fired.size() >= 3; }, std::chrono::seconds(10),
                           NSEventTrackingRunLoopMode->UTF8String()));
  EXPECT_EQ(timer, target_->last_timer);

  timer->invalidate();
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(1U, target_->retainCount());
  EXPECT_EQ(1U, timer->retainCount());  // the loop let go; only the pool holds it
  const std::size_t count = target_->fired.size();
  // 50 ms is room for about fifty firings at 1 ms, so a timer that was still live would change the
  // count.
  platform::MainRunLoop::Get().RunInMode(NSEventTrackingRunLoopMode->UTF8String(), 0.05, false);
  EXPECT_EQ(count, target_->fired.size());
}

TEST_F(NSTimerTest, TimerInSeveralModesFiresOncePerDueTime) {
  NSTimer* once = NSTimer::timerWithTimeInterval_target_selector_userInfo_repeats(
      0.01, target_, &TimerTarget::tickId, nil, NO);
  NSRunLoop* loop = NSRunLoop::currentRunLoop();
  // One timer is registered under overlapping modes. It must still be treated as a single timer
  // with a single due time.
  loop->addTimer_forMode(once, NSRunLoopCommonModes);
  loop->addTimer_forMode(once, NSEventTrackingRunLoopMode);
  loop->addTimer_forMode(once, NSDefaultRunLoopMode);
  ASSERT_TRUE(RunLoopUntil([&] { return target_->id_ticks > 0; }));
  // A second registration that still held the timer would fire in this extra 50 ms, five times the
  // interval.
  platform::MainRunLoop::Get().RunInMode(platform::kDefaultRunLoopMode, 0.05, false);
  EXPECT_EQ(1, target_->id_ticks);
  EXPECT_EQ(1U, target_->retainCount());  // a fired one-shot timer lets go

  constexpr double kInterval = 0.02;
  NSTimer* repeating = NSTimer::timerWithTimeInterval_target_selector_userInfo_repeats(
      kInterval, target_, &TimerTarget::tick, nil, YES);
  loop->addTimer_forMode(repeating, NSDefaultRunLoopMode);
  loop->addTimer_forMode(repeating, NSRunLoopCommonModes);
  ASSERT_TRUE(RunLoopUntil([&] { return target_->fired.size() >= 4; }));
  repeating->invalidate();
  // Two firings for one due time would lie almost on top of each other. Half the 20 ms interval is
  // the limit, because a late firing shortens the gap to the next one.
  for (std::size_t i = 1; i < target_->fired.size(); ++i) {
    EXPECT_GE(target_->fired[i] - target_->fired[i - 1], std::chrono::milliseconds(10))
        << "fired twice for one due time";
  }
}

TEST_F(NSTimerTest, ScheduledTimerUsesTheDefaultModeOnly) {
  // With an interval of 0 the timer is due at once, so its silence in the tracking mode below
  // comes from the mode and not from the time.
  NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
      0, target_, &TimerTarget::tickWithout, nil, NO);
  ASSERT_NE(nil, timer);
  platform::MainRunLoop::Get().RunInMode(NSEventTrackingRunLoopMode->UTF8String(), 0.05, false);
  EXPECT_EQ(0, target_->bare_ticks);
  ASSERT_TRUE(RunLoopUntil([&] { return target_->bare_ticks == 1; }));
}

TEST_F(NSTimerTest, FireSendsNowAndUserInfoLivesWithTheTimer) {
  NSString* info = NSString::stringWithUTF8String("info");
  // The starting count is measured, so the check below depends only on the one reference the timer
  // adds.
  const NSUInteger info_count = info->retainCount();
  // The timer is not added to a loop, so the ticks below can come only from the direct calls to
  // fire.
  NSTimer* timer = NSTimer::timerWithTimeInterval_target_selector_userInfo_repeats(
      100, target_, &TimerTarget::tickId, info, NO);
  EXPECT_EQ(info_count + 1, info->retainCount());
  EXPECT_EQ(static_cast<id>(info), timer->userInfo());
  timer->fire();
  EXPECT_EQ(1, target_->id_ticks);
  EXPECT_FALSE(timer->isValid());  // a one-shot timer is done once fired
  timer->fire();
  EXPECT_EQ(1, target_->id_ticks);

  // An unscheduled timer still lets go of its target when it ends.
  NSAutoreleasePool* inner = new NSAutoreleasePool;
  NSTimer::timerWithTimeInterval_target_selector_userInfo_repeats(1, target_, &TimerTarget::tickId,
                                                                  nil, YES);
  EXPECT_EQ(2U, target_->retainCount());
  // The inner pool held the timer, so draining it destroys the timer and takes the target from 2
  // back to 1, without any call to invalidate.
  inner->release();
  EXPECT_EQ(1U, target_->retainCount());
}

// A missing target and an empty selector are refused at creation, so the caller gets nil and not a
// timer with nothing to call.
TEST_F(NSTimerTest, BadArgumentsGiveNoTimer) {
  EXPECT_EQ(nil, NSTimer::timerWithTimeInterval_target_selector_userInfo_repeats(
                     1, nil, &TimerTarget::tickId, nil, NO));
  EXPECT_EQ(nil, NSTimer::timerWithTimeInterval_target_selector_userInfo_repeats(1, target_, SEL(),
                                                                                 nil, NO));
}

}  // namespace
