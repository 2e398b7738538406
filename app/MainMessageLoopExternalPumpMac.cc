/*
 * Drives the pump from the application's own run loop. Requests travel as an NSNumber to the main
 * thread, where EventHandler passes them to OnScheduleWork; the one-shot timer comes back through
 * the same object.
 */
#include "MainMessageLoopExternalPumpMac.h"

#include <unistd.h>

#include "AppKit/AppKit.h"
#include "include/cef_app.h"

EventHandler* EventHandler::initWithPump(client::MainMessageLoopExternalPump* pump) {
  pump_ = pump;
  return this;
}

void EventHandler::scheduleWork(id delay) {
  pump_->OnScheduleWork(static_cast<NSNumber*>(delay)->intValue());
}

void EventHandler::timerTimeout(id) { pump_->OnTimerTimeout(); }

namespace client {

namespace {
// Runs after the event loop ends so the framework can finish its work.
constexpr int kDrainSteps = 10;
}  // namespace

MainMessageLoopExternalPumpMac::MainMessageLoopExternalPumpMac()
    : owner_thread_(NSThread::currentThread()), timer_(nil) {
  owner_thread_->retain();
  event_handler_ = (new EventHandler)->initWithPump(this);
}

MainMessageLoopExternalPumpMac::~MainMessageLoopExternalPumpMac() {
  // Goes first because a live timer targets the event handler, which holds a plain pointer to this
  // pump.
  KillTimer();
  owner_thread_->release();
  event_handler_->release();
}

int MainMessageLoopExternalPumpMac::Run() {
  NSApplication::sharedApplication()->run();
  KillTimer();
  for (int i = 0; i < kDrainSteps; ++i) {
    // Each round gives the run loop up to 1 ms, does one framework step and sleeps 50 ms, so ten
    // rounds take about half a second.
    NSRunLoop::currentRunLoop()->runMode_beforeDate(NSDefaultRunLoopMode,
                                                    NSDate::dateWithTimeIntervalSinceNow(0.001));
    CefDoMessageLoopWork();
    usleep(50000);
  }
  return 0;
}

void MainMessageLoopExternalPumpMac::Quit() { NSApplication::sharedApplication()->stop(nil); }

void MainMessageLoopExternalPumpMac::OnScheduleMessagePumpWork(int64_t delay_ms) {
  // The cast keeps the placeholder intact, as 2147483647 is the largest 32-bit int.
  NSNumber* number = NSNumber::numberWithInt(static_cast<int>(delay_ms));
  // Queues without waiting even on the main thread, so a request made inside DoWork does not
  // recurse into it.
  event_handler_->performSelectorOnMainThread_withObject_waitUntilDone(&EventHandler::scheduleWork,
                                                                       number, NO);
}

void MainMessageLoopExternalPumpMac::SetTimer(int64_t delay_ms) {
  timer_ = NSTimer::timerWithTimeInterval_target_selector_userInfo_repeats(
      static_cast<double>(delay_ms) / 1000.0, event_handler_, &EventHandler::timerTimeout, nil, NO);
  // This reference is the pump's own; KillTimer releases it.
  timer_->retain();
  NSRunLoop* loop = NSRunLoop::currentRunLoop();
  loop->addTimer_forMode(timer_, NSRunLoopCommonModes);
  // The tracking mode keeps steps coming while a menu or a drag is being followed.
  loop->addTimer_forMode(timer_, NSEventTrackingRunLoopMode);
}

void MainMessageLoopExternalPumpMac::KillTimer() {
  if (timer_ == nil) return;
  timer_->invalidate();
  timer_->release();
  timer_ = nil;
}

std::unique_ptr<MainMessageLoopExternalPump> MainMessageLoopExternalPump::Create() {
  return std::unique_ptr<MainMessageLoopExternalPump>(new MainMessageLoopExternalPumpMac());
}

}  // namespace client
