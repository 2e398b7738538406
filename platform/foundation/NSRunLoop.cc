/*
 * Gives each thread a run loop object, of which only the main one can run or take timers. The main
 * object is permanent, and the others belong to their thread. Actual waiting and timing is left to
 * platform::MainRunLoop; the methods here check their arguments, log a refusal, and pass the mode
 * on as a plain string.
 */
#include "Foundation/NSRunLoop.h"

#include <algorithm>

#include "Foundation/NSDate.h"
#include "Foundation/NSString.h"
#include "Foundation/NSTimer.h"
#include "MainRunLoop.h"
#include "PlatformLog.h"

NSString* const NSDefaultRunLoopMode = platform::MakeConstantString(platform::kDefaultRunLoopMode);
NSString* const NSRunLoopCommonModes = platform::MakeConstantString(platform::kCommonRunLoopModes);

namespace {

// Owns the loop object of one thread; as a thread_local its destructor runs at thread exit and
// drops the reference made by new.
struct ThreadLoop {
  NSRunLoop* loop = nullptr;
  ~ThreadLoop() {
    if (loop != nullptr) loop->release();
  }
};

}  // namespace

NSRunLoop::NSRunLoop(bool is_main) : is_main_(is_main) {}

NSRunLoop* NSRunLoop::mainRunLoop() {
  static NSRunLoop* main_loop = [] {
    NSRunLoop* loop = new NSRunLoop(true);
    loop->MakePermanent();
    return loop;
  }();
  return main_loop;
}

// The caller gets no reference of its own: off the main thread the object lasts only as long as
// its thread, unless retained.
NSRunLoop* NSRunLoop::currentRunLoop() {
  if (platform::MainRunLoop::IsMainThread()) return mainRunLoop();
  thread_local ThreadLoop holder;
  if (holder.loop == nullptr) holder.loop = new NSRunLoop(false);
  return holder.loop;
}

BOOL NSRunLoop::runMode_beforeDate(NSString* mode, NSDate* limit_date) {
  if (!is_main_ || !platform::MainRunLoop::IsMainThread()) {
    platform::LogPlatformError("Foundation", "runMode:beforeDate: only the main loop runs");
    return NO;
  }
  if (mode == nullptr) {
    platform::LogPlatformError("Foundation", "runMode:beforeDate: nil mode refused");
    return NO;
  }
  // A nil date counts as 0 seconds, and a date already past gives a negative interval that is
  // raised to 0 below.
  const NSTimeInterval seconds = limit_date != nullptr ? limit_date->timeIntervalSinceNow() : 0;
  platform::MainRunLoop::Get().RunInMode(mode->stdString(), std::max(0.0, seconds), true);
  return YES;
}

void NSRunLoop::addTimer_forMode(NSTimer* timer, NSString* mode) {
  if (timer == nullptr || mode == nullptr) {
    platform::LogPlatformError("Foundation", "addTimer:forMode: nil timer or mode refused");
    return;
  }
  // The test is on the loop, not on the calling thread, so another thread may add a timer through
  // mainRunLoop().
  if (!is_main_) {
    platform::LogPlatformError("Foundation", "addTimer:forMode: timers run on the main loop only");
    return;
  }
  timer->Schedule(mode->stdString());
}
