// Hooks of the AppKit stand-in for tests and drivers (the control socket):
// they play the user and the OS, and read back what the program did. Not
// part of the platform API.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObjCRuntime.h"

class NSEvent;
class NSMenu;
class NSMenuItem;
class NSWindow;

namespace platform {

// Any thread. Posts `event` (retained until delivered) to the main loop,
// where NSApp->sendEvent receives it; dropped when there is no NSApp.
void PostApplicationEvent(NSEvent* event);

// Main thread. What the application does with an event before it dispatches
// it: the local monitors of its type see it in the order they were added.
// The event to dispatch, or nil when a monitor dropped it.
NSEvent* RunLocalEventMonitors(NSEvent* event);
// Main thread. The local monitors installed now.
size_t LocalEventMonitorCount();

// Main thread. Releases NSApp so a test can create another shared
// application. The quit signals stay routed: without NSApp one still ends
// the process once the windows' grace period is over.
void ResetSharedApplicationForTesting();

// Main thread. The main screen's size until reset (to PLATFORM_SCREEN or
// the default).
void SetMainScreenSizeForTesting(CGFloat width, CGFloat height);
void ResetMainScreenSizeForTesting();

// Any thread. Answers for the next modal alerts, in order (1000 is the
// first button). An alert with no answer queued shows a dialog and waits for
// a person, unless the process is driven (see below) or nobody sits at the
// screen (PLATFORM_UNATTENDED=1 in the environment, as tests run): then it
// gets 1000 at once.
void QueueAlertAnswers(const std::vector<NSInteger>& answers);
void ClearAlertAnswers();
// Any thread. A test or the control socket plays the user in this process.
// The hooks here that play the user or queue answers mark it as well.
void MarkProcessDriven();
// Any thread. For tests of the dialog itself: alerts with no answer queued
// show it even in a driven process.
void ShowAlertDialogsForTesting();

// Main thread. What the GtkWindow of `window` was asked to do so far, oldest
// first: "iconify", "deiconify", "maximize", "unmaximize", "fullscreen",
// "unfullscreen", "present". Empty without a display.
std::vector<std::string> NativeWindowRequests(NSWindow* window);

// Main thread. The windows of NSApp->windows() without needing NSApp.
const std::vector<NSWindow*>& AllWindows();
NSWindow* WindowWithNumber(NSInteger number);

// Main thread. What a user does to a window, as the window sees it. Each
// answers false with `error` set when the user could not do it: a button
// the window lacks or hides, a window off screen, a fixed size ...
bool UserClickCloseButton(NSWindow* window, std::string* error);
bool UserClickMiniaturizeButton(NSWindow* window, std::string* error);
bool UserClickZoomButton(NSWindow* window, std::string* error);
bool UserToggleFullScreen(NSWindow* window, std::string* error);
// A click on the window's picture in the dock.
bool UserDeminiaturize(NSWindow* window, std::string* error);
// A click into the window: it comes to the front and becomes key.
bool UserMakeKey(NSWindow* window, std::string* error);
// A drag of the resize corner to a frame of `frame_size`: kept within the
// window's minimum and maximum sizes, then offered to the delegate's
// windowWillResize_toSize; the top left corner stays.
bool UserResize(NSWindow* window, NSSize frame_size, std::string* error);

// Main thread. Runs a menu item as a user's choice: its action goes to its
// target, or through the responder chain.
bool PerformMenuItem(NSMenuItem* item, std::string* error);
// The first item of `menu` or its submenus (depth first) that `matches`.
NSMenuItem* FindMenuItem(NSMenu* menu, const std::function<bool(NSMenuItem*)>& matches);

}  // namespace platform
