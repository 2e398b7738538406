#include "AppKit/NSCursor.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

NSCursor* Shared(const char* shape) {
  NSCursor* cursor = new NSCursor(shape);
  cursor->MakePermanent();
  return cursor;
}

std::atomic<NSCursor*> g_current{nullptr};
std::atomic<int> g_hide_count{0};

}  // namespace

NSCursor* NSCursor::arrowCursor() {
  static NSCursor* cursor = Shared("arrow");
  return cursor;
}

NSCursor* NSCursor::IBeamCursor() {
  static NSCursor* cursor = Shared("ibeam");
  return cursor;
}

NSCursor* NSCursor::pointingHandCursor() {
  static NSCursor* cursor = Shared("pointing_hand");
  return cursor;
}

NSCursor* NSCursor::crosshairCursor() {
  static NSCursor* cursor = Shared("crosshair");
  return cursor;
}

NSCursor* NSCursor::SharedCursorWithShape(const std::string& shape) {
  static std::mutex lock;
  // Kept for the process's life, as the cursors are: a table destroyed at
  // exit would leave them unreachable.
  static auto* cursors = new std::map<std::string, NSCursor*>;
  std::lock_guard<std::mutex> guard(lock);
  NSCursor*& cursor = (*cursors)[shape];
  if (cursor == nullptr) cursor = Shared(shape.c_str());
  return cursor;
}

NSCursor* NSCursor::currentCursor() {
  NSCursor* current = g_current.load();
  return current != nullptr ? current : arrowCursor();
}

// Hides nest as on the platform: each hide needs its unhide.
void NSCursor::hide() { g_hide_count.fetch_add(1); }

void NSCursor::unhide() {
  int count = g_hide_count.load();
  while (count > 0 && !g_hide_count.compare_exchange_weak(count, count - 1)) {
  }
}

bool NSCursor::IsHidden() { return g_hide_count.load() > 0; }

// Only shared cursors and permanent ones are kept as current, so the
// pointer never outlives its object.
void NSCursor::set() {
  if (IsPermanent()) g_current.store(this);
}
