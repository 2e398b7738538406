/*
 * Makes events and passes them on: PostApplicationEvent hands one to the application on the main
 * thread, and RunLocalEventMonitors sends one through the installed monitors, which may replace or
 * swallow it. The monitor list holds a reference from installation to removal. An event retains
 * its touches and gives them out only for the view they were set with.
 */
#include "AppKit/NSEvent.h"

#include <algorithm>

#include "AppKit/NSApplication.h"
#include "AppKitTesting.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSObject.h"

namespace {

class LocalMonitor : public NSObject {
 public:
  LocalMonitor(NSEventMask mask, std::function<NSEvent*(NSEvent*)> handler)
      : mask(mask), handler(std::move(handler)) {}
  const NSEventMask mask;
  const std::function<NSEvent*(NSEvent*)> handler;
};

// Main thread. Retained while installed.
std::vector<LocalMonitor*>& Monitors() {
  static std::vector<LocalMonitor*> monitors;
  return monitors;
}

// Lets a running pass skip a monitor that an earlier handler has removed.
bool Installed(LocalMonitor* monitor) {
  const std::vector<LocalMonitor*>& monitors = Monitors();
  return std::find(monitors.begin(), monitors.end(), monitor) != monitors.end();
}

}  // namespace

NSEvent* NSEvent::eventWithType(NSEventType type) {
  return static_cast<NSEvent*>((new NSEvent(type))->autorelease());
}

NSEvent::~NSEvent() {
  for (NSTouch* touch : touches_) touch->release();
}

int64_t NSEvent::IntegerValueField(CGEventField field) const {
  const auto found = fields_.find(field);
  // A field that was not set reads as 0.
  return found != fields_.end() ? found->second : 0;
}

void NSEvent::SetTouches(const std::vector<NSTouch*>& touches, NSView* view) {
  // The new touches are retained before the old ones are released, since a touch may be in both
  // lists.
  for (NSTouch* touch : touches) {
    if (touch) touch->retain();
  }
  for (NSTouch* touch : touches_) touch->release();
  touches_.clear();
  for (NSTouch* touch : touches) {
    if (touch) touches_.push_back(touch);
  }
  touch_view_ = view;
}

NSArray* NSEvent::touchesMatchingPhase_inView(NSTouchPhase phase, NSView* view) const {
  std::vector<id> matching;
  // A nil view matches nothing, even if the touches were set without a view.
  if (view != nullptr && view == touch_view_) {
    for (NSTouch* touch : touches_) {
      // The phase argument is a mask, so one call can ask for several phases.
      if (touch->phase() & phase) matching.push_back(touch);
    }
  }
  return static_cast<NSArray*>((new NSArray(matching))->autorelease());
}

id NSEvent::addLocalMonitorForEventsMatchingMask_handler(
    NSEventMask mask, std::function<NSEvent*(NSEvent*)> handler) {
  if (!handler) return nil;
  auto* monitor = new LocalMonitor(mask, std::move(handler));
  Monitors().push_back(monitor);
  // The caller borrows this pointer; the list owns the reference, and removeMonitor gives it up.
  return monitor;
}

void NSEvent::removeMonitor(id monitor) {
  std::vector<LocalMonitor*>& monitors = Monitors();
  const auto found = std::find(monitors.begin(), monitors.end(), monitor);
  // An unknown or already removed monitor is ignored, so removing twice does not release twice.
  if (found == monitors.end()) return;
  LocalMonitor* removed = *found;
  monitors.erase(found);
  removed->release();
}

int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field) {
  return event ? event->IntegerValueField(field) : 0;
}

namespace platform {

void PostApplicationEvent(NSEvent* event) {
  if (event == nullptr) return;
  // The task captures a bare pointer, so it needs this reference. It gives it back even when there
  // is no application.
  event->retain();
  PerformOnMainThread(
      [event] {
        if (NSApp != nullptr) NSApp->sendEvent(event);
        event->release();
      },
      false);
}

NSEvent* RunLocalEventMonitors(NSEvent* event) {
  // The type becomes a bit position in a 64-bit mask, and a shift by 64 or more is undefined, so
  // such events bypass the monitors. Type 10 gives bit 1024.
  if (event == nullptr || event->type() >= 64) return event;
  const NSEventMask bit = 1ULL << event->type();
  // A handler may remove monitors, its own included.
  std::vector<LocalMonitor*> snapshot = Monitors();
  // Keeps a handler alive while it runs, even if it removes its own monitor.
  for (LocalMonitor* monitor : snapshot) monitor->retain();
  for (LocalMonitor* monitor : snapshot) {
    if (event == nullptr) break;
    // Each handler receives what the one before returned, and nil ends the pass. The bit stays
    // that of the first event, even if a handler returns another type.
    if ((monitor->mask & bit) && Installed(monitor)) event = monitor->handler(event);
  }
  for (LocalMonitor* monitor : snapshot) monitor->release();
  return event;
}

size_t LocalEventMonitorCount() { return Monitors().size(); }

}  // namespace platform
