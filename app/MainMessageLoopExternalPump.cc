/*
 * Decides when the framework's work step runs: a request reaches OnScheduleWork, which runs DoWork
 * at once or arms a timer that does, and DoWork then asks for the next step itself.
 */
#include "MainMessageLoopExternalPump.h"

#include <algorithm>

#include "include/cef_app.h"

namespace client {

namespace {
MainMessageLoopExternalPump* g_external_message_pump = nullptr;
}  // namespace

MainMessageLoopExternalPump::MainMessageLoopExternalPump()
    : is_active_(false), reentrancy_detected_(false) {
  g_external_message_pump = this;
}

MainMessageLoopExternalPump::~MainMessageLoopExternalPump() { g_external_message_pump = nullptr; }

MainMessageLoopExternalPump* MainMessageLoopExternalPump::Get() { return g_external_message_pump; }

void MainMessageLoopExternalPump::OnScheduleWork(int64_t delay_ms) {
  // The placeholder only makes sure that some timer is armed; any other delay replaces the pending
  // one.
  if (delay_ms == kTimerDelayPlaceholder && IsTimerPending()) {
    // A timer is already pending; keep it.
    return;
  }
  KillTimer();
  if (delay_ms > 0) {
    // Caps the wait at 1000 / 30 = 33 ms, so the placeholder 2147483647 also becomes 33 ms.
    SetTimer(std::min(delay_ms, kMaxTimerDelay));
  } else {
    DoWork();
  }
}

void MainMessageLoopExternalPump::OnTimerTimeout() {
  KillTimer();
  DoWork();
}

void MainMessageLoopExternalPump::DoMessageLoopWork() { CefDoMessageLoopWork(); }

void MainMessageLoopExternalPump::DoWork() {
  if (is_active_) {
    // A step is running further up the stack: never nest, ask again after it.
    reentrancy_detected_ = true;
  } else {
    is_active_ = true;
    reentrancy_detected_ = false;
    DoMessageLoopWork();
    is_active_ = false;
    if (reentrancy_detected_) {
      OnScheduleMessagePumpWork(0);
      return;
    }
  }
  if (!IsTimerPending()) OnScheduleMessagePumpWork(kTimerDelayPlaceholder);
}

}  // namespace client
