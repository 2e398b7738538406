// Events handed to the application's sendEvent and to views. Mouse, key and
// scroll events carry what AppKit's do; the platform's input (the control
// socket's user events) fills them.
#pragma once

#include <cstdint>
#include <string>

#include "AppKit/NSMenuItem.h"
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
};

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
  // Point deltas of a scroll event (the platform event's axis fields).
  int64_t ScrollDeltaX() const { return delta_x_; }
  int64_t ScrollDeltaY() const { return delta_y_; }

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
  void SetScrollDeltas(int64_t dx, int64_t dy) {
    delta_x_ = dx;
    delta_y_ = dy;
  }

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
  int64_t delta_x_ = 0;
  int64_t delta_y_ = 0;
  NSTimeInterval timestamp_ = 0;
  NSInteger window_number_ = 0;
  float pressure_ = 0;
};
