// The view's touch and scroll gestures: touches reach the browser as its
// touch events, and a scroll gesture's end is caught by a local monitor, so
// it reaches the browser even when the view no longer gets the events.
#include "AppKit/NSEvent.h"
#include "BrowserOpenGLView.h"
#include "BrowserWindowOsrMac.h"
#include "CoreGraphics/CGEvent.h"
#include "Foundation/NSArray.h"
#include "MainContext.h"

namespace {

constexpr uint16_t kCapsLockKeyCode = 57;

// Touch phases and the browser's touch event types; others are releases.
struct TouchType {
  NSTouchPhase phase;
  cef_touch_event_type_t type;
};
// Ended has no row of its own, because getTouchPhase falls back to a release for a phase it cannot
// find here.
const TouchType kTouchTypes[] = {
    {NSTouchPhaseBegan, CEF_TET_PRESSED},
    {NSTouchPhaseMoved, CEF_TET_MOVED},
    {NSTouchPhaseCancelled, CEF_TET_CANCELLED},
};

}  // namespace

void BrowserOpenGLView::touchesBeganWithEvent(NSEvent* event) {
  sendTouchEvent_touchPhase(event, NSTouchPhaseBegan);
}

void BrowserOpenGLView::touchesMovedWithEvent(NSEvent* event) {
  sendTouchEvent_touchPhase(event, NSTouchPhaseMoved);
}

void BrowserOpenGLView::touchesEndedWithEvent(NSEvent* event) {
  sendTouchEvent_touchPhase(event, NSTouchPhaseEnded);
}

void BrowserOpenGLView::touchesCancelledWithEvent(NSEvent* event) {
  sendTouchEvent_touchPhase(event, NSTouchPhaseCancelled);
}

// Searches the table from the top and takes the first match. NSTouchPhaseMoved gives
// CEF_TET_MOVED, while NSTouchPhaseEnded runs through all three rows and comes out as
// CEF_TET_RELEASED.
cef_touch_event_type_t BrowserOpenGLView::getTouchPhase(NSTouchPhase phase) {
  for (const TouchType& entry : kTouchTypes) {
    if (entry.phase == phase) return entry.type;
  }
  return CEF_TET_RELEASED;
}

void BrowserOpenGLView::getTouchEvent_forTouch_modifiers(CefTouchEvent* touchEvent,
                                                         NSTouch* touch, NSTouchPhase phase,
                                                         int modifiers) const {
  // A finger's identity stays the same from began to ended, so its hash ties the events of one
  // touch together. The step through uint32_t keeps just the low 32 bits of the hash.
  touchEvent->id = static_cast<int>(static_cast<uint32_t>(touch->identity()->hash()));
  touchEvent->type = getTouchPhase(phase);
  const NSRect view_bounds = bounds();
  // The normalized position runs from 0 to 1 across the touch device, so it is stretched over the
  // view: (0.5, 0.25) in an 800 by 600 view becomes (400, 150).
  NSPoint point = NSMakePoint(touch->normalizedPosition().x * view_bounds.size.width,
                              touch->normalizedPosition().y * view_bounds.size.height);
  point = convertPoint_fromView(point, nil);
  // AppKit counts y from the bottom and the browser from the top. In a frame 600 high, 150 becomes
  // 450.
  point.y = frame().size.height - point.y;
  point = convertPointToBackingInternal(point);
  const float scale = getDeviceScaleFactor();
  // The pixel position is cut to a whole number before it is scaled down and floored, so pixel 901
  // at scale 2 ends at 450.
  touchEvent->x = static_cast<float>(client::DeviceToLogical(static_cast<int>(point.x), scale));
  touchEvent->y = static_cast<float>(client::DeviceToLogical(static_cast<int>(point.y), scale));
  touchEvent->radius_x = 0;
  touchEvent->radius_y = 0;
  touchEvent->rotation_angle = 0;
  touchEvent->pressure = 0;
  touchEvent->pointer_type = CEF_POINTER_TYPE_TOUCH;
  touchEvent->modifiers = static_cast<uint32_t>(modifiers);
}

// One event can carry several touches, and each goes to the browser as an event of its own with
// the same modifiers. Without a browser the touches are dropped.
void BrowserOpenGLView::sendTouchEvent_touchPhase(NSEvent* event, NSTouchPhase phase) {
  const int modifiers = getModifiersForEvent(event);
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return;
  NSArray* touches = event->touchesMatchingPhase_inView(phase, this);
  for (NSUInteger i = 0; i < touches->count(); ++i) {
    auto* touch = static_cast<NSTouch*>(touches->objectAtIndex(i));
    CefTouchEvent touchEvent;
    getTouchEvent_forTouch_modifiers(&touchEvent, touch, phase, modifiers);
    browser->GetHost()->SendTouchEvent(touchEvent);
  }
}

void BrowserOpenGLView::toggleTouchEmulation(NSEvent* event) {
  client::MainContext* context = client::MainContext::Get();
  if (!context || !context->TouchEventsEnabled()) return;
  // A flags-changed event comes for other modifier keys too, so the key code picks out Caps Lock,
  // and the flag then tells whether it is now on or off.
  if (event->type() == NSEventTypeFlagsChanged && event->keyCode() == kCapsLockKeyCode) {
    setAcceptsTouchEvents((event->modifierFlags() & NSEventModifierFlagCapsLock) != 0);
  }
}

void BrowserOpenGLView::scrollWheel(NSEvent* event) {
  // A monitor still installed from an earlier gesture is kept, so there is at most one at a time
  // and its token is not overwritten.
  if (event->phase() == NSEventPhaseBegan && !endWheelMonitor_) {
    // The handler captures a bare pointer to this view, so the monitor must not outlive it.
    endWheelMonitor_ = NSEvent::addLocalMonitorForEventsMatchingMask_handler(
        NSEventMaskScrollWheel, [this](NSEvent* seen) { return shortCircuitScrollWheelEvent(seen); });
  }
  sendScrollWheelEvet(event);
}

// Handing the event back unchanged lets its normal dispatch go on. Returning nil would swallow it
// for the whole application.
NSEvent* BrowserOpenGLView::shortCircuitScrollWheelEvent(NSEvent* event) {
  if (event->phase() == NSEventPhaseEnded || event->phase() == NSEventPhaseCancelled) {
    sendScrollWheelEvet(event);
    NSEvent::removeMonitor(endWheelMonitor_);
    // With the token cleared, the next gesture that begins can install a new monitor.
    endWheelMonitor_ = nil;
  }
  return event;
}

void BrowserOpenGLView::sendScrollWheelEvet(NSEvent* event) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return;
  CGEventRef cgEvent = event->CGEvent();
  // Axis 2 is the horizontal one and axis 1 the vertical. The point fields give the distance in
  // pixels, not in lines.
  const int deltaX = static_cast<int>(
      static_cast<int32_t>(CGEventGetIntegerValueField(cgEvent, kCGScrollWheelEventPointDeltaAxis2)));
  const int deltaY = static_cast<int>(
      static_cast<int32_t>(CGEventGetIntegerValueField(cgEvent, kCGScrollWheelEventPointDeltaAxis1)));
  CefMouseEvent mouseEvent;
  getMouseEvent_forEvent(&mouseEvent, event);
  browser->GetHost()->SendMouseWheelEvent(mouseEvent, deltaX, deltaY);
}
