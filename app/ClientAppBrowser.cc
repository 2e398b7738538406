#include "ClientAppBrowser.h"

#include "MainMessageLoopExternalPump.h"

namespace client {

ClientAppBrowser::ClientAppBrowser() {}

void ClientAppBrowser::OnScheduleMessagePumpWork(int64 delay) {
  // Only the external pump asks the framework for this.
  MainMessageLoopExternalPump* message_pump = MainMessageLoopExternalPump::Get();
  if (message_pump) message_pump->OnScheduleMessagePumpWork(delay);
}

}  // namespace client
