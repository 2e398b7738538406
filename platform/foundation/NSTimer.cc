/*
 * Implements timers that send a selector to a target, either from the main loop or by a direct
 * fire(). The timer retains its target until invalidate(), and the loop's side is represented by
 * one extra reference to the timer while it is scheduled. A Control block, guarded by its mutex,
 * is shared with the loop's closure and tells it whether the timer still exists. A one-shot timer
 * invalidates itself after its message. Messages and final releases happen outside the lock, since
 * they may call back into the timer.
 */
#include "Foundation/NSTimer.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSString.h"
#include "MainRunLoop.h"
#include "PlatformLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shortest interval of a repeating timer; 0 would make it fire without end.
constexpr NSTimeInterval kMinimumRepeat = 0.0001;

Clock::duration Seconds(NSTimeInterval seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// Shared with the loop's task, which may run after the timer is gone: it
// finds `timer` null then and does nothing.
struct NSTimer::Control {
  std::mutex lock;
  NSTimer* timer = nullptr;  // null once invalidated
  // While true, the timer owes one release to itself; invalidate() clears it and pays that
  // release.
  bool scheduled = false;    // the loop holds a reference to the timer
  platform::MainRunLoop::TimerId loop_timer = 0;
  std::vector<std::string> modes;
  // The next expected firing, kept so that Schedule() can replace the loop timer without
  // restarting the wait.
  Clock::time_point due;
};

// The target must not be null, which the factory method checks. A repeating interval of 0 becomes
// 0.0001, and a negative one-shot interval becomes 0.
NSTimer::NSTimer(NSTimeInterval interval, id target, SEL selector, id user_info, BOOL repeats)
    : interval_(repeats ? std::max(interval, kMinimumRepeat) : std::max(interval, 0.0)),
      target_(target->retain()),
      selector_(selector),
      user_info_(user_info != nullptr ? user_info->retain() : nullptr),
      repeats_(repeats),
      control_(std::make_shared<Control>()) {
  control_->timer = this;
  control_->due = Clock::now() + Seconds(interval_);
}

NSTimer::~NSTimer() {
  if (target_ != nullptr) target_->release();  // never scheduled, never invalidated
  if (user_info_ != nullptr) user_info_->release();
}

NSTimer* NSTimer::timerWithTimeInterval_target_selector_userInfo_repeats(NSTimeInterval interval,
                                                                         id target, SEL selector,
                                                                         id user_info,
                                                                         BOOL repeats) {
  if (target == nullptr || !selector || selector.arity() > 1) {
    platform::LogPlatformError("Foundation",
                               "NSTimer: needs a target and a selector taking at most the timer");
    return nil;
  }
  return static_cast<NSTimer*>(
      (new NSTimer(interval, target, selector, user_info, repeats))->autorelease());
}

NSTimer* NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
    NSTimeInterval interval, id target, SEL selector, id user_info, BOOL repeats) {
  NSTimer* timer = timerWithTimeInterval_target_selector_userInfo_repeats(
      interval, target, selector, user_info, repeats);
  if (timer != nullptr) NSRunLoop::currentRunLoop()->addTimer_forMode(timer, NSDefaultRunLoopMode);
  return timer;
}

// One loop timer serves every mode: adding a mode replaces it with one for
// the wider set, due at the same time.
void NSTimer::Schedule(const std::string& mode) {
  std::lock_guard<std::mutex> guard(control_->lock);
  Control& control = *control_;
  if (control.timer == nullptr) return;  // invalidated timers stay off the loop
  if (std::find(control.modes.begin(), control.modes.end(), mode) != control.modes.end()) return;
  control.modes.push_back(mode);
  // Only the first mode takes the loop's reference; later modes swap the loop timer under the same
  // one.
  if (control.scheduled) {
    platform::MainRunLoop::Get().CancelTimer(control.loop_timer);
  } else {
    control.scheduled = true;
    retain();
  }
  // The remaining time, not the full interval: a 10-second timer given a second mode after 4
  // seconds waits 6 more, then repeats every 10.
  const double delay = std::chrono::duration<double>(control.due - Clock::now()).count();
  // A weak pointer keeps the closure from prolonging the life of the Control block once the timer
  // is gone.
  std::weak_ptr<Control> weak = control_;
  control.loop_timer = platform::MainRunLoop::Get().AddTimer(
      delay, repeats_ ? interval_ : 0,
      [weak] {
        std::shared_ptr<Control> alive = weak.lock();
        if (alive == nullptr) return;
        NSTimer* timer;
        {
          std::lock_guard<std::mutex> hold(alive->lock);
          timer = alive->timer;
          if (timer == nullptr) return;
          // invalidate() clears the pointer under this same lock before giving up the loop's
          // reference, so a non-null pointer still has that reference behind it. The retain keeps
          // the timer alive through the firing, even if the message invalidates it.
          timer->retain();
          // Set before the message goes out, so a mode added from within the callback sees the
          // next due time and not the one just reached.
          alive->due = Clock::now() + Seconds(timer->interval_);
        }
        timer->FireFromLoop();
        timer->release();
      },
      control.modes);
}

void NSTimer::FireFromLoop() {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  SendMessage();
  if (!repeats_) invalidate();
  pool->release();
}

void NSTimer::SendMessage() {
  id target;
  {
    std::lock_guard<std::mutex> guard(control_->lock);
    target = target_;
    if (target == nullptr) return;
    // The message may invalidate the timer, which drops the timer's own reference to the target;
    // this one lasts until the call returns.
    target->retain();
  }
  selector_.Send(target, this);
  target->release();
}

// Ends the timer once; later calls return at the null check. The fields change under the lock, and
// the references are released after it, because the target's destructor may call back into this
// timer and the mutex is not recursive.
void NSTimer::invalidate() {
  id target;
  bool was_scheduled;
  {
    std::lock_guard<std::mutex> guard(control_->lock);
    if (control_->timer == nullptr) return;
    control_->timer = nullptr;
    if (control_->scheduled) platform::MainRunLoop::Get().CancelTimer(control_->loop_timer);
    was_scheduled = control_->scheduled;
    control_->scheduled = false;
    target = target_;
    target_ = nullptr;
  }
  target->release();
  if (was_scheduled) release();  // the loop's reference; may end this timer
}

BOOL NSTimer::isValid() const {
  std::lock_guard<std::mutex> guard(control_->lock);
  return control_->timer != nullptr;
}

void NSTimer::fire() {
  if (!isValid()) return;
  // With a one-shot timer, invalidate() may drop the last other reference while this method is
  // still running.
  retain();
  SendMessage();
  if (!repeats_) invalidate();
  release();
}
