/*
 * Holds the process-wide window order and key window as plain pointers in one shared record. Add
 * and BringToFront fill separate lists, so a window can be known without being on screen; Remove
 * clears a window from both lists and from the key slot.
 */
#include "WindowList.h"

#include <algorithm>

#include "AppKit/NSWindow.h"

namespace platform {

namespace {

struct Lists {
  std::vector<NSWindow*> all;
  std::vector<NSWindow*> screen;  // front first
  NSWindow* key = nullptr;
};

Lists& Get() {
  // Never deleted, so the lists stay usable for code that runs while the program exits.
  static Lists* lists = new Lists;
  return *lists;
}

void Erase(std::vector<NSWindow*>& list, NSWindow* window) {
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

}  // namespace

void WindowList::Add(NSWindow* window) {
  auto& all = Get().all;
  if (std::find(all.begin(), all.end(), window) == all.end()) all.push_back(window);
}

void WindowList::Remove(NSWindow* window) {
  Erase(Get().all, window);
  Erase(Get().screen, window);
  if (Get().key == window) Get().key = nullptr;
}

const std::vector<NSWindow*>& WindowList::All() { return Get().all; }

NSWindow* WindowList::WithNumber(NSInteger number) {
  for (NSWindow* window : Get().all) {
    if (window->windowNumber() == number) return window;
  }
  return nullptr;
}

NSWindow* WindowList::Key() { return Get().key; }

void WindowList::SetKey(NSWindow* window) { Get().key = window; }

void WindowList::BringToFront(NSWindow* window) {
  auto& screen = Get().screen;
  // Erased first, so a window already on screen moves to the front instead of appearing twice.
  Erase(screen, window);
  screen.insert(screen.begin(), window);
}

void WindowList::RemoveFromScreen(NSWindow* window) { Erase(Get().screen, window); }

NSWindow* WindowList::NextKeyCandidate(NSWindow* except) {
  for (NSWindow* window : Get().screen) {
    if (window != except && window->isVisible() && window->canBecomeKeyWindow()) return window;
  }
  return nullptr;
}

}  // namespace platform
