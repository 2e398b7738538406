// The user's side of windows: title bar buttons, the dock, clicks, drags.
#include "AppKit/NSButton.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "UserGestures.h"
#include "WindowList.h"

namespace platform {

namespace {

// The button the user would press, if the window shows it.
bool ButtonUsable(NSWindow* window, NSWindowButton which, NSWindowStyleMask style, const char* name,
                  std::string* error) {
  // The tests run in this order because the later ones dereference the window; the first that
  // fails gives the caller its message.
  if (window == nullptr) {
    *error = "no such window";
    return false;
  }
  if (!window->isVisible()) {
    *error = "the window is not on screen";
    return false;
  }
  NSButton* button = window->standardWindowButton(which);
  // The button object alone is not enough: the style mask must offer the action too.
  if (button == nullptr || !(window->styleMask() & style)) {
    *error = std::string("the window has no ") + name + " button";
    return false;
  }
  if (button->isHidden()) {
    *error = std::string("the ") + name + " button is hidden";
    return false;
  }
  return true;
}

}  // namespace

// This is the live list, not a copy: a window added or removed during a loop over it invalidates
// the loop's iterators.
const std::vector<NSWindow*>& AllWindows() { return WindowList::All(); }

NSWindow* WindowWithNumber(NSInteger number) { return WindowList::WithNumber(number); }

// Shared by the test hook below and GTK's delete event, so it does not mark the process as driven.
// True means the press was passed to performClose, not that the window has closed.
bool ClickCloseButton(NSWindow* window, std::string* error) {
  if (!ButtonUsable(window, NSWindowCloseButton, NSWindowStyleMaskClosable, "close", error))
    return false;
  window->performClose(window->standardWindowButton(NSWindowCloseButton));
  return true;
}

bool UserClickCloseButton(NSWindow* window, std::string* error) {
  // Marked before the checks, so a refused gesture counts as driving the process too.
  MarkProcessDriven();
  return ClickCloseButton(window, error);
}

bool UserClickMiniaturizeButton(NSWindow* window, std::string* error) {
  MarkProcessDriven();
  if (!ButtonUsable(window, NSWindowMiniaturizeButton, NSWindowStyleMaskMiniaturizable,
                    "miniaturize", error))
    return false;
  // The button may be present and usable in full screen, so this state needs a refusal of its own.
  if (window->IsFullScreen()) {
    *error = "the window is in full screen";
    return false;
  }
  window->performMiniaturize(window->standardWindowButton(NSWindowMiniaturizeButton));
  return true;
}

bool UserClickZoomButton(NSWindow* window, std::string* error) {
  MarkProcessDriven();
  if (!ButtonUsable(window, NSWindowZoomButton, NSWindowStyleMaskResizable, "zoom", error))
    return false;
  if (window->IsFullScreen()) {
    *error = "the window is in full screen";
    return false;
  }
  window->performZoom(window->standardWindowButton(NSWindowZoomButton));
  return true;
}

bool UserToggleFullScreen(NSWindow* window, std::string* error) {
  MarkProcessDriven();
  if (window == nullptr || !window->isVisible()) {
    *error = window == nullptr ? "no such window" : "the window is not on screen";
    return false;
  }
  // Tested on every call, whichever way the toggle would go.
  if (window->collectionBehavior() & NSWindowCollectionBehaviorFullScreenNone) {
    *error = "the window does not go full screen";
    return false;
  }
  window->toggleFullScreen(nil);
  return true;
}

bool UserDeminiaturize(NSWindow* window, std::string* error) {
  MarkProcessDriven();
  // Asks for the miniaturized state rather than visibility, unlike the other gestures here.
  if (window == nullptr || !window->isMiniaturized()) {
    *error = window == nullptr ? "no such window" : "the window is not miniaturized";
    return false;
  }
  window->deminiaturize(nil);
  return true;
}

bool UserMakeKey(NSWindow* window, std::string* error) {
  MarkProcessDriven();
  if (window == nullptr || !window->isVisible()) {
    *error = window == nullptr ? "no such window" : "the window is not on screen";
    return false;
  }
  // Checked here so that a window that cannot be key is refused with a message and is not brought
  // to the front either.
  if (!window->canBecomeKeyWindow()) {
    *error = "the window cannot become key";
    return false;
  }
  window->makeKeyAndOrderFront(nil);
  return true;
}

bool UserResize(NSWindow* window, NSSize frame_size, std::string* error) {
  MarkProcessDriven();
  return ResizeWindow(window, frame_size, error);
}

// Both UserResize and the window manager's own resizes end here. The size is that of the whole
// frame, not of the content.
bool ResizeWindow(NSWindow* window, NSSize frame_size, std::string* error) {
  if (window == nullptr || !window->isVisible()) {
    *error = window == nullptr ? "no such window" : "the window is not on screen";
    return false;
  }
  if (!(window->styleMask() & NSWindowStyleMaskResizable) || window->IsFullScreen()) {
    *error =
        window->IsFullScreen() ? "the window is in full screen" : "the window is not resizable";
    return false;
  }
  // Written as a negated test so that NaN, which fails every comparison, is refused along with
  // zero and negative sizes.
  if (!(frame_size.width > 0 && frame_size.height > 0)) {
    *error = "a size must be positive";
    return false;
  }
  // The window's own limits are applied first, then the delegate sees the limited size and its
  // answer is the one used. The result can therefore differ from the request while the call still
  // returns true.
  NSSize size = window->ConstrainFrameSize(frame_size);
  if (NSWindowDelegate* delegate = window->delegate())
    size = delegate->windowWillResize_toSize(window, size);
  // Read after the delegate has run, so a move made there is kept.
  const NSRect frame = window->frame();
  // Keeps the top left corner in place, as y grows upwards from the bottom edge. A frame at y 100
  // with height 300 has its top at 400; resized to height 200 it gets y 400 - 200 = 200.
  window->setFrame_display(
      NSMakeRect(frame.origin.x, NSMaxY(frame) - size.height, size.width, size.height), YES);
  return true;
}

}  // namespace platform
