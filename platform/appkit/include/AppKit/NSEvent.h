// Events handed to the application's sendEvent and to views. Mouse, key,
// scroll and touch events carry what AppKit's do; the platform's input (the
// control socket's user events) fills them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppKit/NSMenuItem.h"
#include "AppKit/NSTouch.h"
#include "CoreGraphics/CGEvent.h"
#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

enum NSEventType : NSUInteger {
  NSEventTypeLeftMouseDown = 1,
  NSEventTypeLeftMouseUp = 2,
  NSEventTypeRightMouseDown = 3,
  NSEventTypeRightMouseUp = 4,
  NSEventTypeMouseMoved = 5,
  NSEventTypeLeftMouseDragged = 6,
  NSEventTypeRightMouseDragged = 7,
  NSEventTypeMouseEntered = 8,
  NSEventTypeMouseExited = 9,
  NSEventTypeKeyDown = 10,
  NSEventTypeKeyUp = 11,
  NSEventTypeFlagsChanged = 12,
  NSEventTypeApplicationDefined = 15,
  NSEventTypeScrollWheel = 22,
  NSEventTypeOtherMouseDown = 25,
  NSEventTypeOtherMouseUp = 26,
  NSEventTypeOtherMouseDragged = 27,
  NSEventTypeGesture = 29,
};

typedef unsigned long long NSEventMask;
enum : NSEventMask {
  NSEventMaskScrollWheel = 1ULL << NSEventTypeScrollWheel,
  NSEventMaskGesture = 1ULL << NSEventTypeGesture,
};

class NSArray;
class NSView;

// Shift, Control, Option and Command come with the menu items' key
// equivalents.
enum : NSEventModifierFlags {
  NSEventModifierFlagCapsLock = 0x10000,
  NSEventModifierFlagNumericPad = 0x200000,
  NSEventModifierFlagFunction = 0x800000,
};

typedef NSUInteger NSEventPhase;
enum : NSEventPhase {
  NSEventPhaseNone = 0,
  NSEventPhaseBegan = 1,
  NSEventPhaseChanged = 4,
  NSEventPhaseEnded = 8,
  NSEventPhaseCancelled = 16,
};

class NSEvent : public NSObject {
 public:
  explicit NSEvent(NSEventType type) : type_(type) {}

  static NSEvent* eventWithType(NSEventType type);  // autoreleased

  NSEventType type() const { return type_; }

  // Mouse, key and scroll fields; 0 or empty where a type has none.
  NSEventModifierFlags modifierFlags() const { return modifier_flags_; }
  NSPoint locationInWindow() const { return location_; }
  uint16_t keyCode() const { return key_code_; }
  // UTF-16 units.
  const std::u16string& characters() const { return characters_; }
  const std::u16string& charactersIgnoringModifiers() const { return unmodified_; }
  NSInteger clickCount() const { return click_count_; }
  NSEventPhase phase() const { return phase_; }
  // The platform event: this event's integer fields.
  CGEventRef CGEvent() const { return this; }
  int64_t IntegerValueField(CGEventField field) const;
  // The touches of a touch event in `phase` (a mask of phases) on `view`,
  // autoreleased; empty for another view.
  NSArray* touchesMatchingPhase_inView(NSTouchPhase phase, NSView* view) const;

  // Local monitors see the application's events of `mask` before they are
  // dispatched; the handler returns the event to dispatch, or nil to drop
  // it. The monitor is retained until removeMonitor.
  static id addLocalMonitorForEventsMatchingMask_handler(NSEventMask mask,
                                                         std::function<NSEvent*(NSEvent*)> handler);
  static void removeMonitor(id monitor);

  // Filled by the platform's input.
  void SetModifierFlags(NSEventModifierFlags flags) { modifier_flags_ = flags; }
  void SetLocationInWindow(NSPoint point) { location_ = point; }
  void SetKeyCode(uint16_t code) { key_code_ = code; }
  void SetCharacters(const std::u16string& text, const std::u16string& unmodified) {
    characters_ = text;
    unmodified_ = unmodified;
  }
  void SetClickCount(NSInteger count) { click_count_ = count; }
  void SetPhase(NSEventPhase phase) { phase_ = phase; }
  // A scroll's point deltas: x is axis 2, y axis 1.
  void SetScrollDeltas(int64_t dx, int64_t dy) {
    fields_[kCGScrollWheelEventPointDeltaAxis2] = dx;
    fields_[kCGScrollWheelEventPointDeltaAxis1] = dy;
  }
  void SetIntegerValueField(CGEventField field, int64_t value) { fields_[field] = value; }
  // Retains the touches; they are on `view`.
  void SetTouches(const std::vector<NSTouch*>& touches, NSView* view);
  ~NSEvent() override;

  // Drags (NSDraggingEvents.cc): a made mouse event, and the keyboard's
  // modifier state now (AppKit's class method modifierFlags), which tests
  // may fix with SetCurrentModifierFlags.
  static NSEvent* mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
      NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval timestamp,
      NSInteger window_number, id context, NSInteger event_number, NSInteger click_count,
      float pressure);
  static NSEventModifierFlags currentModifierFlags();
  static void SetCurrentModifierFlags(const NSEventModifierFlags* flags);
  NSTimeInterval timestamp() const { return timestamp_; }
  NSInteger windowNumber() const { return window_number_; }
  float pressure() const { return pressure_; }

 private:
  NSEventType type_;
  NSEventModifierFlags modifier_flags_ = 0;
  NSPoint location_;
  uint16_t key_code_ = 0;
  std::u16string characters_;
  std::u16string unmodified_;
  NSInteger click_count_ = 0;
  NSEventPhase phase_ = NSEventPhaseNone;
  std::map<uint32_t, int64_t> fields_;
  std::vector<NSTouch*> touches_;  // retained
  NSView* touch_view_ = nullptr;
  NSTimeInterval timestamp_ = 0;
  NSInteger window_number_ = 0;
  float pressure_ = 0;
};
