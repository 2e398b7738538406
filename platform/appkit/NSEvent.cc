#include "AppKit/NSEvent.h"

#include "AppKit/NSApplication.h"
#include "AppKitTesting.h"
#include "Foundation/NSObject.h"

NSEvent* NSEvent::eventWithType(NSEventType type) {
  return static_cast<NSEvent*>((new NSEvent(type))->autorelease());
}

namespace platform {

void PostApplicationEvent(NSEvent* event) {
  if (event == nullptr) return;
  event->retain();
  PerformOnMainThread(
      [event] {
        if (NSApp != nullptr) NSApp->sendEvent(event);
        event->release();
      },
      false);
}

}  // namespace platform
