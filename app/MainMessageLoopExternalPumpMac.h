// The external pump over the application's own run loop and a run-loop timer.
#pragma once

#include "Foundation/Foundation.h"
#include "MainMessageLoopExternalPump.h"

namespace client {
class MainMessageLoopExternalPumpMac;
}

// Receives the pump's requests on the owner thread.
class EventHandler : public NSObject {
 public:
  EventHandler* initWithPump(client::MainMessageLoopExternalPump* pump);
  void scheduleWork(id delay);  // an NSNumber with the delay in milliseconds
  void timerTimeout(id timer);

 private:
  client::MainMessageLoopExternalPump* pump_ = nullptr;  // not retained
};

namespace client {

class MainMessageLoopExternalPumpMac : public MainMessageLoopExternalPump {
 public:
  MainMessageLoopExternalPumpMac();
  ~MainMessageLoopExternalPumpMac() override;

  int Run() override;
  void Quit() override;
  void OnScheduleMessagePumpWork(int64_t delay_ms) override;

 protected:
  void SetTimer(int64_t delay_ms) override;
  void KillTimer() override;
  bool IsTimerPending() override { return timer_ != nil; }

 private:
  NSThread* owner_thread_;
  NSTimer* timer_;
  EventHandler* event_handler_;
};

}  // namespace client
