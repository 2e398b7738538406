// The program's application object: tells the framework when an event is
// being dispatched and turns quitting into the orderly closing of windows.
#pragma once

#include "AppKit/AppKit.h"

class ClientApplication : public NSApplication {
 public:
  static ClientApplication* sharedApplication();

  BOOL isHandlingSendEvent() const { return handlingSendEvent_; }
  void setHandlingSendEvent(BOOL handlingSendEvent) { handlingSendEvent_ = handlingSendEvent; }

  void sendEvent(NSEvent* event) override;
  void terminate(id sender) override;
  // Assistive tools switch the browser's accessibility through this attribute.
  void accessibilitySetValue_forAttribute(id value, NSString* attribute) override;

 private:
  BOOL handlingSendEvent_ = NO;
};
