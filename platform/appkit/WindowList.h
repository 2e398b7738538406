// The process's windows: in the order they were made (NSApp->windows()),
// in screen order (front first, only those on screen), and the key window.
// Main thread only. Windows are not retained: a window leaves the list
// when it closes or goes.
#pragma once

#include <vector>

#include "Foundation/NSObjCRuntime.h"

class NSWindow;

namespace platform {

class WindowList {
 public:
  static void Add(NSWindow* window);
  // Out of every list; a key window stops being key without notice.
  static void Remove(NSWindow* window);
  static const std::vector<NSWindow*>& All();
  static NSWindow* WithNumber(NSInteger number);

  static NSWindow* Key();
  static void SetKey(NSWindow* window);

  static void BringToFront(NSWindow* window);
  static void RemoveFromScreen(NSWindow* window);
  // The frontmost visible window other than `except` that can be key.
  static NSWindow* NextKeyCandidate(NSWindow* except);
};

}  // namespace platform
