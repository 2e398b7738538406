// The events a drag source makes, and the keyboard state a drag target reads.
#include <gtk/gtk.h>

#include <optional>

#include "AppKit/NSEvent.h"

namespace {

// While a value is present it replaces the real keyboard state. The optional keeps a fixed 0,
// meaning no keys held, apart from having no fixed value.
std::optional<NSEventModifierFlags>& FixedModifierFlags() {
  static std::optional<NSEventModifierFlags> flags;
  return flags;
}

struct ModifierMask {
  guint mask;
  NSEventModifierFlags flag;
};
// Super acts as Command and Mod1 as Option.
const ModifierMask kModifierMasks[] = {
    {GDK_LOCK_MASK, NSEventModifierFlagCapsLock}, {GDK_SHIFT_MASK, NSEventModifierFlagShift},
    {GDK_CONTROL_MASK, NSEventModifierFlagControl}, {GDK_MOD1_MASK, NSEventModifierFlagOption},
    {GDK_SUPER_MASK, NSEventModifierFlagCommand},
};

}  // namespace

// The context and the event number are accepted but not kept.
NSEvent* NSEvent::
    mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
        NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval timestamp,
        NSInteger window_number, id, NSInteger, NSInteger click_count, float pressure) {
  NSEvent* event = eventWithType(type);
  event->location_ = location;
  event->modifier_flags_ = flags;
  event->timestamp_ = timestamp;
  event->window_number_ = window_number;
  event->click_count_ = click_count;
  event->pressure_ = pressure;
  return event;
}

NSEventModifierFlags NSEvent::currentModifierFlags() {
  if (FixedModifierFlags()) return *FixedModifierFlags();
  GdkDisplay* display = gdk_display_get_default();
  // Without a display there is no keyboard to ask, so no modifier is reported.
  if (display == nullptr) return 0;
  const guint state = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display));
  NSEventModifierFlags flags = 0;
  // Translates bit by bit: Shift and Control held together give both flags, and GDK bits outside
  // the table are dropped.
  for (const ModifierMask& entry : kModifierMasks) {
    if (state & entry.mask) flags |= entry.flag;
  }
  return flags;
}

// The flags are copied, so the pointer need not outlive the call. Null returns to the real
// keyboard.
void NSEvent::SetCurrentModifierFlags(const NSEventModifierFlags* flags) {
  if (flags) {
    FixedModifierFlags() = *flags;
  } else {
    FixedModifierFlags().reset();
  }
}
