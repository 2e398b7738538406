// A loop that runs the application's own event loop and calls the framework's
// single work step on request and on a timer.
#pragma once

#include <cstdint>
#include <memory>

#include "MainMessageLoopStd.h"

namespace client {

class MainMessageLoopExternalPump : public MainMessageLoopStd {
 public:
  // Creates the platform's pump; the caller owns it.
  static std::unique_ptr<MainMessageLoopExternalPump> Create();
  // The pump, or null when the standard loop is used.
  static MainMessageLoopExternalPump* Get();

  ~MainMessageLoopExternalPump() override;

  // Any thread: asks for a work step after `delay_ms` (0: now).
  virtual void OnScheduleMessagePumpWork(int64_t delay_ms) = 0;

  // Owner thread.
  void OnScheduleWork(int64_t delay_ms);
  void OnTimerTimeout();

 protected:
  MainMessageLoopExternalPump();

  virtual void SetTimer(int64_t delay_ms) = 0;
  virtual void KillTimer() = 0;
  virtual bool IsTimerPending() = 0;

  // One framework step; a seam so the pump's rules can run without a framework.
  virtual void DoMessageLoopWork();

  void DoWork();

 private:
  bool is_active_;
  bool reentrancy_detected_;
};

// Delays the pump uses.
constexpr int64_t kTimerDelayPlaceholder = 2147483647;  // work at the maximum interval
constexpr int64_t kMaxTimerDelay = 1000 / 30;           // about 30 steps a second

}  // namespace client
