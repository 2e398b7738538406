// A windowless browser's touches as GDK touch events, and the engine's
// cursor names as the framework's cursor types and the platform's cursors.
#include <string>

#include "AppKit/NSCursor.h"
#include "gtest/gtest.h"
#include "ui/WindowlessCursor.h"
#include "ui/WindowlessTouch.h"

namespace cef_webkit {
namespace {

// Coordinates are multiplied by the scale: the release at (0.5, 3) with scale 1.5 lands on (0.75,
// 4.5). The values are exact in binary, so no rounding clouds the comparison.
TEST(WindowlessTouchTest, TouchEventsBecomeGdkTouchesInDevicePixels) {
  const struct {
    cef_touch_event_type_t type;
    float x, y, scale;
    GdkEventType gdk;
    double device_x, device_y;
  } cases[] = {
      {CEF_TET_PRESSED, 10, 20, 1, GDK_TOUCH_BEGIN, 10, 20},
      {CEF_TET_MOVED, 10, 20, 2, GDK_TOUCH_UPDATE, 20, 40},
      {CEF_TET_RELEASED, 0.5f, 3, 1.5f, GDK_TOUCH_END, 0.75, 4.5},
      {CEF_TET_CANCELLED, 7, 8, 4, GDK_TOUCH_CANCEL, 28, 32},
  };
  for (const auto& c : cases) {
    CefTouchEvent touch;
    touch.type = c.type;
    touch.x = c.x;
    touch.y = c.y;
    touch.id = 42;
    GdkEventTouch event = {};
    // The fourth argument says whether the touch also stands in for the pointer; here it is true
    // for the press alone, and the event has to carry it over.
    FillTouchEvent(touch, c.scale, GDK_SHIFT_MASK, c.type == CEF_TET_PRESSED, &event);
    EXPECT_EQ(c.gdk, event.type) << c.type;
    EXPECT_DOUBLE_EQ(c.device_x, event.x) << c.type;
    EXPECT_DOUBLE_EQ(c.device_y, event.y) << c.type;
    EXPECT_DOUBLE_EQ(event.x, event.x_root);
    EXPECT_EQ(static_cast<guint>(GDK_SHIFT_MASK), event.state);
    EXPECT_EQ(c.type == CEF_TET_PRESSED ? TRUE : FALSE, event.emulating_pointer);
    EXPECT_EQ(SequenceForTouch(42), event.sequence);
  }
}

// Covers ids at both ends of the int range as well as 0 and -1. Id 0 is the one a direct cast to a
// pointer would turn into null, and GTK takes a null sequence for the pointer.
TEST(WindowlessTouchTest, EachFingerHasItsOwnSequenceAndNoneIsThePointers) {
  for (int id : {0, 1, -1, 0x7FFFFFFF, static_cast<int>(0x80000000u)}) {
    EXPECT_NE(nullptr, SequenceForTouch(id)) << id;
    // The same finger must keep its sequence from press to release, so repeated calls have to
    // agree.
    EXPECT_EQ(SequenceForTouch(id), SequenceForTouch(id));
  }
  EXPECT_NE(SequenceForTouch(0), SequenceForTouch(1));
  EXPECT_NE(SequenceForTouch(-1), SequenceForTouch(0));
}

// Takes each name the whole way: engine name to framework type, type to cursor handle, handle to
// the platform cursor's shape. An unknown or empty name must still end at a usable cursor, the
// arrow.
TEST(WindowlessCursorTest, EngineCursorNamesGiveTypesAndPlatformCursors) {
  const struct {
    const char* name;
    cef_cursor_type_t type;
    const char* shape;
  } cases[] = {
      {"default", CT_POINTER, "arrow"},  {"pointer", CT_HAND, "pointing_hand"},
      {"text", CT_IBEAM, "ibeam"},       {"vertical-text", CT_IBEAM, "ibeam"},
      {"crosshair", CT_CROSS, "crosshair"}, {"wait", CT_WAIT, "wait"},
      {"progress", CT_WAIT, "wait"},     {"help", CT_HELP, "help"},
      // Shapes without a type of their own show the arrow.
      {"grab", CT_POINTER, "arrow"},     {"", CT_POINTER, "arrow"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type, CursorTypeForName(c.name)) << c.name;
    // The handle is an untyped cursor handle in the framework's interface; on this platform it
    // points to an NSCursor.
    auto* cursor = static_cast<NSCursor*>(CursorHandleForType(CursorTypeForName(c.name)));
    ASSERT_NE(nullptr, cursor) << c.name;
    EXPECT_EQ(c.shape, cursor->Shape()) << c.name;
    // Kept for the process, so it can become the current cursor.
    cursor->set();
    EXPECT_EQ(cursor, NSCursor::currentCursor()) << c.name;
  }
}

}  // namespace
}  // namespace cef_webkit
