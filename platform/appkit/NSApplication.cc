/*
 * Keeps the shared application object in NSApp and drives its life. InstallShared opens the
 * display before publishing the pointer, run launches the delegate and enters the main run loop
 * until stop, and terminate asks the delegate and then ends the process. Activation, the about
 * panel and accessibility values are written to the platform journal as JSON entries, while hide
 * and unhide flip a flag and post a notification. The main menu, dock tile and about panel are
 * retained here and released with the object.
 */
#include "AppKit/NSApplication.h"

#include <json/json.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AppKit/NSDockTile.h"
#include "AppKit/NSMenu.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "AssignRetained.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSNumber.h"
#include "Foundation/NSString.h"
#include "MainRunLoop.h"
#include "PlatformJournal.h"
#include "PlatformLog.h"
#include "QuitSignals.h"
#include "WindowList.h"
#include "MenuBar.h"
#include "NativeDisplay.h"
#include "UserGestures.h"

NSApplication* NSApp = nullptr;

// Takes its text from the run loop's own constant instead of a second literal, so the two names
// cannot drift apart.
NSString* const NSEventTrackingRunLoopMode =
    platform::MakeConstantString(platform::kEventTrackingRunLoopMode);
NSString* const NSModalPanelRunLoopMode = platform::MakeConstantString("NSModalPanelRunLoopMode");
NSString* const NSApplicationDidFinishLaunchingNotification =
    platform::MakeConstantString("NSApplicationDidFinishLaunchingNotification");
NSString* const NSApplicationWillTerminateNotification =
    platform::MakeConstantString("NSApplicationWillTerminateNotification");
NSString* const NSApplicationDidHideNotification =
    platform::MakeConstantString("NSApplicationDidHideNotification");
NSString* const NSApplicationDidUnhideNotification =
    platform::MakeConstantString("NSApplicationDidUnhideNotification");

namespace {

constexpr CGFloat kAboutPanelWidth = 280;
constexpr CGFloat kAboutPanelHeight = 180;

// Reduces an object to something JSON can hold. Nil becomes null, strings are copied, and numbers
// other than booleans are stored as 64-bit integers, so the journal keeps no fractions. Objects of
// other classes become a fixed placeholder string.
Json::Value JournalValue(id value) {
  if (value == nullptr) return Json::Value(Json::nullValue);
  if (auto* number = dynamic_cast<NSNumber*>(value)) {
    // Asked before the integer case, which would turn true into 1 and lose the difference in the
    // journal.
    if (number->IsBool()) return Json::Value(static_cast<bool>(number->boolValue()));
    return Json::Value(static_cast<Json::Int64>(number->longLongValue()));
  }
  if (auto* string = dynamic_cast<NSString*>(value)) return Json::Value(string->stdString());
  return Json::Value("<object>");
}

// The entry is passed by value, so setting the kind leaves the caller's object alone. It also
// replaces a kind the caller may have set.
void Record(const char* kind, Json::Value entry = Json::Value(Json::objectValue)) {
  entry["kind"] = kind;
  platform::PlatformJournal::Record(entry);
}

}  // namespace

NSApplication::NSApplication() = default;

NSApplication::~NSApplication() {
  // The pointer may already be clear, or name another application, when the last reference goes,
  // so it is reset only if it still points here.
  if (NSApp == this) NSApp = nullptr;
  platform::AssignRetained<NSMenu>(main_menu_, nullptr);
  platform::AssignRetained<NSDockTile>(dock_tile_, nullptr);
  platform::AssignRetained<NSWindow>(about_panel_, nullptr);
}

NSApplication* NSApplication::sharedApplication() {
  return sharedApplicationOfClass<NSApplication>();
}

// An existing application gives a silent false, because it is an ordinary case; a call from
// another thread is logged as well.
bool NSApplication::MayCreateShared() {
  if (NSApp != nullptr) return false;
  if (!platform::MainRunLoop::IsMainThread()) {
    platform::LogPlatformError("AppKit",
                               "the shared application is created on the main thread only");
    return false;
  }
  return true;
}

// Every program with windows makes its application object first: without a
// display it cannot show anything, so it says so and ends.
void NSApplication::InstallShared(NSApplication* app) {
  if (!platform::OpenNativeDisplay()) {
    std::fprintf(stderr,
                 "%s: no display could be opened: neither DISPLAY nor WAYLAND_DISPLAY names "
                 "a display that answers\n",
                 program_invocation_short_name);
    std::exit(1);
  }
  // Published only once the display is open, since the failure above ends the process.
  NSApp = app;
  platform::RouteQuitSignals();
}

void NSApplication::ReportClassMismatch() {
  platform::LogPlatformError("AppKit", "the shared application exists as another class");
}

void NSApplication::run() {
  if (!platform::MainRunLoop::IsMainThread() || running_) {
    platform::LogPlatformError("AppKit", "run: main thread only, and not while running");
    return;
  }
  // Holds the object for the whole loop: a callback may drop the last outside reference, and
  // running_ is still written after the loop returns.
  retain();
  running_ = true;
  // Launching happens once per object, so a second run after stop skips it. The flag is set even
  // without a delegate, and a delegate installed later therefore gets no launch call.
  if (!launched_) {
    launched_ = true;
    if (delegate_ != nullptr) {
      // Objects autoreleased during launch are freed here, before the loop starts, instead of
      // waiting for some outer pool.
      NSAutoreleasePool* pool = new NSAutoreleasePool;
      delegate_->applicationDidFinishLaunching(NSNotification::notificationWithName_object(
          NSApplicationDidFinishLaunchingNotification, this));
      pool->release();
    }
  }
  platform::MainRunLoop::Get().Run(platform::kDefaultRunLoopMode);
  running_ = false;
  release();
}

void NSApplication::stop(id) {
  if (running_) platform::MainRunLoop::Get().Stop();
}

// With no delegate the answer is to terminate now. A later answer is logged and then treated like
// a cancel. Otherwise the delegate is told first, because std::exit does not return: code after
// run is not reached and the callers' locals are not destroyed.
void NSApplication::terminate(id) {
  const NSApplicationTerminateReply reply =
      delegate_ != nullptr ? delegate_->applicationShouldTerminate(this) : NSTerminateNow;
  if (reply == NSTerminateLater) {
    platform::LogPlatformError("AppKit", "terminate: a later answer is not supported; cancelled");
  }
  if (reply != NSTerminateNow) return;
  if (delegate_ != nullptr) {
    delegate_->applicationWillTerminate(
        NSNotification::notificationWithName_object(NSApplicationWillTerminateNotification, this));
  }
  std::exit(0);
}

void NSApplication::sendEvent(NSEvent*) {}

void NSApplication::accessibilitySetValue_forAttribute(id value, NSString* attribute) {
  Json::Value entry(Json::objectValue);
  // A nil attribute is recorded as JSON null instead of being dereferenced.
  entry["attribute"] = attribute != nullptr ? Json::Value(attribute->stdString()) : Json::Value();
  entry["value"] = JournalValue(value);
  Record("accessibility_value", entry);
}

// The journal gets an entry for every request, but the window is built only on the first one and
// then reused.
void NSApplication::orderFrontStandardAboutPanel(id sender) {
  Record("about_panel");
  if (about_panel_ == nullptr) {
    const NSRect visible = NSScreen::mainScreen()->visibleFrame();
    // Centred across the screen, with the origin at middle height. A visible frame of 1280 by 800
    // at the origin gives x = 640 - 140 = 500 and y = 400.
    const NSRect content = NSMakeRect(NSMidX(visible) - kAboutPanelWidth / 2, NSMidY(visible),
                                      kAboutPanelWidth, kAboutPanelHeight);
    about_panel_ = (new NSWindow)
                       ->initWithContentRect_styleMask_backing_defer(
                           content, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable,
                           NSBackingStoreBuffered, NO);
    // about_panel_ keeps its reference after the user closes the window, so closing must not
    // release it; the next request shows the same window again.
    about_panel_->setReleasedWhenClosed(NO);
    about_panel_->setTitle(platform::MakeString("About"));
  }
  about_panel_->makeKeyAndOrderFront(sender);
}

// The array is a snapshot: windows opened or closed later do not change it.
NSArray* NSApplication::windows() const {
  const auto& all = platform::WindowList::All();
  return static_cast<NSArray*>(
      (new NSArray(std::vector<id>(all.begin(), all.end())))->autorelease());
}

NSWindow* NSApplication::keyWindow() const { return platform::WindowList::Key(); }

void NSApplication::setMainMenu(NSMenu* menu) {
  // The new menu is in place before the change is announced, so a reader prompted by the
  // announcement finds it.
  platform::AssignRetained(main_menu_, menu);
  platform::MainMenuChanged();
}

// Made on first use. The caller borrows the pointer; the application keeps the reference.
NSDockTile* NSApplication::dockTile() {
  if (dock_tile_ == nullptr) dock_tile_ = new NSDockTile;
  return dock_tile_;
}

void NSApplication::hide(id) {
  // Hiding twice posts one notification. The flag changes before the post, so an observer that
  // calls hide again returns here.
  if (hidden_) return;
  hidden_ = true;
  NSNotificationCenter::defaultCenter()->postNotificationName_object(
      NSApplicationDidHideNotification, this);
}

void NSApplication::unhide(id) {
  if (!hidden_) return;
  hidden_ = false;
  NSNotificationCenter::defaultCenter()->postNotificationName_object(
      NSApplicationDidUnhideNotification, this);
}

void NSApplication::activateIgnoringOtherApps(BOOL flag) {
  Json::Value entry(Json::objectValue);
  entry["ignoring_other_apps"] = flag;
  Record("activate", entry);
}

namespace platform {

void ResetSharedApplicationForTesting() {
  MarkProcessDriven();
  NSApplication* app = NSApp;
  // Cleared before the release, so that a new shared application can be made even if something
  // else still holds the old one.
  NSApp = nullptr;
  if (app != nullptr) app->release();
}

}  // namespace platform
