// What the application asks of its delegate. Every method has a default.
#pragma once

class NSApplication;
class NSNotification;

enum NSApplicationTerminateReply {
  NSTerminateCancel = 0,
  NSTerminateNow = 1,
  NSTerminateLater = 2,
};

class NSApplicationDelegate {
 public:
  virtual ~NSApplicationDelegate() = default;

  virtual NSApplicationTerminateReply applicationShouldTerminate(NSApplication* sender) {
    (void)sender;
    return NSTerminateNow;
  }
  virtual void applicationDidFinishLaunching(NSNotification* notification) { (void)notification; }
  virtual void applicationWillTerminate(NSNotification* notification) { (void)notification; }
};
