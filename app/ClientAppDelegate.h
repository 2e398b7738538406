// The application delegate: first window, URL events, quitting.
#pragma once

#include "AppKit/AppKit.h"

class ClientAppDelegate : public NSObject, public NSApplicationDelegate {
 public:
  ClientAppDelegate* initWithControls_andOsr(bool with_controls, bool with_osr);

  void createApplication(id object);
  void tryToTerminateApplication(NSApplication* app);
  void handleURLEvent_withReplyEvent(NSAppleEventDescriptor* event,
                                     NSAppleEventDescriptor* reply_event);

  NSApplicationTerminateReply applicationShouldTerminate(NSApplication* sender) override;

 private:
  bool with_controls_ = true;
  bool with_osr_ = false;
};
