// The view's conversions of events and coordinates, as tables.
#include "AppKit/NSEvent.h"
#include "BrowserOpenGLView.h"
#include "BrowserWindowOsrMac.h"
#include "Foundation/NSAutoreleasePool.h"
#include "gtest/gtest.h"

namespace {

TEST(DeviceConversionTest, RoundsTowardsMinusInfinity) {
  struct Case {
    int value;
    float scale;
    int device;
    int logical;
  };
  // Negative values tell rounding down from cutting off: -3 at 1.5 is -4.5 and becomes -5, where a
  // plain cast would give -4. The other way, -3 at 2.0 is -1.5 and becomes -2.
  const Case cases[] = {
      {3, 1.5f, 4, 2}, {-3, 1.5f, -5, -2}, {3, 2.0f, 6, 1}, {-3, 2.0f, -6, -2},
      {801, 2.0f, 1602, 400}, {0, 4.0f, 0, 0}, {7, 1.0f, 7, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.device, client::LogicalToDevice(c.value, c.scale)) << c.value << " " << c.scale;
    EXPECT_EQ(c.logical, client::DeviceToLogical(c.value, c.scale)) << c.value << " " << c.scale;
  }
  // Each member is scaled and rounded down by itself: 1.5, 4.5, 7.5 and 10.5 become 1, 4, 7 and
  // 10. Scaling the edges instead would give a width of 8, from 1 to 9.
  EXPECT_EQ(CefRect(1, 4, 7, 10), client::LogicalToDevice(CefRect(1, 3, 5, 7), 1.5f));
}

// The event is not owned by the caller, so a pool must be in place before this is called.
NSEvent* Event(NSEventType type, NSEventModifierFlags flags, uint16_t code = 0) {
  NSEvent* event = NSEvent::eventWithType(type);
  event->SetModifierFlags(flags);
  event->SetKeyCode(code);
  return event;
}

TEST(ModifierMappingTest, Table) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  struct Case {
    NSEventType type;
    NSEventModifierFlags flags;
    uint16_t code;
    int modifiers;
  };
  // The expected numbers are sums of CEF event flags: 136 is command (128) plus alt (8), and 4 +
  // 16 is control plus the left button. Key code 87 counts as keypad (512) even without the
  // numeric pad flag, while 23 does not. The flag itself counts only for key events, so the left
  // click carrying it stays at 16.
  const Case cases[] = {
      {NSEventTypeLeftMouseDown, NSEventModifierFlagControl, 0, 4 + 16},
      {NSEventTypeRightMouseDragged, 0, 0, 64},
      {NSEventTypeOtherMouseDown, 0, 0, 32},
      {NSEventTypeMouseMoved, NSEventModifierFlagShift, 0, 2},
      {NSEventTypeKeyDown, 0, 87, 512},
      {NSEventTypeKeyDown, 0, 23, 0},
      {NSEventTypeKeyDown, NSEventModifierFlagNumericPad, 0, 512},
      {NSEventTypeLeftMouseDown, NSEventModifierFlagNumericPad, 0, 16},
      {NSEventTypeKeyDown, NSEventModifierFlagCommand | NSEventModifierFlagOption, 0, 136},
      {NSEventTypeKeyUp, NSEventModifierFlagCapsLock, 0, 1},
      {NSEventTypeFlagsChanged, NSEventModifierFlagFunction, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.modifiers,
              BrowserOpenGLView::getModifiersForEvent(Event(c.type, c.flags, c.code)))
        << "type " << c.type << " flags " << c.flags << " code " << c.code;
  }
  pool->release();
}

TEST(KeyUpDecisionTest, FlagsChangedKeysLookAtTheirOwnBit) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  struct Case {
    uint16_t code;
    NSEventModifierFlags bit;
  };
  // A flags-changed event does not say whether its key went down or up. The key code picks a
  // modifier bit: still set means down, cleared means up. Left and right keys share a bit, as 54
  // and 55 do.
  const Case cases[] = {
      {54, NSEventModifierFlagCommand}, {55, NSEventModifierFlagCommand},
      {56, NSEventModifierFlagShift},   {60, NSEventModifierFlagShift},
      {57, NSEventModifierFlagCapsLock}, {58, NSEventModifierFlagOption},
      {61, NSEventModifierFlagOption},  {59, NSEventModifierFlagControl},
      {62, NSEventModifierFlagControl}, {63, NSEventModifierFlagFunction},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(BrowserOpenGLView::isKeyUpEvent(Event(NSEventTypeFlagsChanged, c.bit, c.code)))
        << c.code;
    EXPECT_TRUE(BrowserOpenGLView::isKeyUpEvent(Event(NSEventTypeFlagsChanged, 0, c.code)))
        << c.code;
  }
  // Code 12 has no modifier bit to look at, so cleared flags do not make it a key up.
  EXPECT_FALSE(BrowserOpenGLView::isKeyUpEvent(Event(NSEventTypeFlagsChanged, 0, 12)));
  // Plain key events are decided by their type alone, whatever their flags.
  EXPECT_TRUE(BrowserOpenGLView::isKeyUpEvent(Event(NSEventTypeKeyUp, 0, 0)));
  EXPECT_FALSE(BrowserOpenGLView::isKeyUpEvent(Event(NSEventTypeKeyDown, 0, 0)));
  pool->release();
}

}  // namespace
