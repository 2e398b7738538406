// The application object. One shared instance per process, NSApp, created by
// sharedApplication (or as a subclass through sharedApplicationOfClass).
// Creating it routes SIGTERM and SIGINT into the main loop, where they call
// NSApp->terminate(nil) on the main thread.
#pragma once

#include "AppKit/NSApplicationDelegate.h"
#include "AppKit/NSEvent.h"
#include "Foundation/NSObject.h"

class NSArray;
class NSDockTile;
class NSMenu;
class NSString;
class NSWindow;

extern NSString* const NSEventTrackingRunLoopMode;
extern NSString* const NSModalPanelRunLoopMode;
extern NSString* const NSApplicationDidFinishLaunchingNotification;
extern NSString* const NSApplicationWillTerminateNotification;
extern NSString* const NSApplicationDidHideNotification;
extern NSString* const NSApplicationDidUnhideNotification;

class NSApplication;
extern NSApplication* NSApp;

class NSApplication : public NSObject {
 public:
  NSApplication();
  ~NSApplication() override;

  // Main thread. NSApp, created as a plain NSApplication when none exists.
  static NSApplication* sharedApplication();

  // Main thread. NSApp as a `T`, created as one when none exists; nullptr
  // (and a log line) when NSApp already exists as another class.
  template <class T>
  static T* sharedApplicationOfClass() {
    if (MayCreateShared()) InstallShared(new T);
    T* shared = dynamic_cast<T*>(NSApp);
    if (shared == nullptr && NSApp != nullptr) ReportClassMismatch();
    return shared;
  }

  // Runs the main loop until stop; the first run tells the delegate that
  // launching finished.
  void run();
  // The loop returns after the current task.
  void stop(id sender);
  BOOL isRunning() const { return running_; }

  // Asks the delegate (applicationShouldTerminate); on NSTerminateNow sends
  // applicationWillTerminate and exits the process with status 0.
  virtual void terminate(id sender);
  // Dispatches one event (no windows yet: nothing further happens).
  virtual void sendEvent(NSEvent* event);
  // Recorded in the platform journal as {"kind":"accessibility_value",...}.
  virtual void accessibilitySetValue_forAttribute(id value, NSString* attribute);

  void setDelegate(NSApplicationDelegate* delegate) { delegate_ = delegate; }
  NSApplicationDelegate* delegate() const { return delegate_; }

  // Shows the about panel, which becomes the key window; recorded as
  // {"kind":"about_panel"}.
  void orderFrontStandardAboutPanel(id sender);
  // Recorded as {"kind":"activate","ignoring_other_apps":flag}.
  void activateIgnoringOtherApps(BOOL flag);

  // Main thread. Every window made and not closed, in the order made
  // (autoreleased); the key window or nil.
  NSArray* windows() const;
  NSWindow* keyWindow() const;

  // The menu bar; retained.
  NSMenu* mainMenu() const { return main_menu_; }
  void setMainMenu(NSMenu* menu);

  NSDockTile* dockTile();

  // Post NSApplicationDidHideNotification / DidUnhideNotification to the
  // default notification center when the state changes.
  void hide(id sender);
  void unhide(id sender);
  BOOL isHidden() const { return hidden_; }

 protected:
  // True when there is no shared application yet and the caller is on the
  // main thread (otherwise logged).
  static bool MayCreateShared();
  // Makes `app` NSApp and routes the quit signals to it.
  static void InstallShared(NSApplication* app);

 private:
  static void ReportClassMismatch();

  NSApplicationDelegate* delegate_ = nullptr;  // not retained
  NSMenu* main_menu_ = nullptr;
  NSDockTile* dock_tile_ = nullptr;
  NSWindow* about_panel_ = nullptr;
  bool running_ = false;
  bool launched_ = false;
  bool hidden_ = false;
};
