// Records of windowless browsers: screen, cursor and input events.
#pragma once

#include <cstdint>

#include "include/internal/cef_types.h"

// Tells the page's own view from a popup widget, such as an open select list, that is painted
// separately over it.
typedef enum {
  PET_VIEW = 0,
  PET_POPUP,
} cef_paint_element_type_t;

// The same bits as the platform's drag operations.
typedef enum {
  DRAG_OPERATION_NONE = 0,
  DRAG_OPERATION_COPY = 1,
  DRAG_OPERATION_LINK = 2,
  DRAG_OPERATION_GENERIC = 4,
  DRAG_OPERATION_PRIVATE = 8,
  DRAG_OPERATION_MOVE = 16,
  DRAG_OPERATION_DELETE = 32,
  // Every bit is set, so and-ing it with another mask gives that mask back. UINT32_MAX does not
  // fit a 32-bit int, so this value also makes the enum's underlying type hold the unsigned range.
  DRAG_OPERATION_EVERY = UINT32_MAX,
} cef_drag_operations_mask_t;

typedef enum {
  CT_POINTER = 0,
  CT_CROSS,
  CT_HAND,
  CT_IBEAM,
  CT_WAIT,
  CT_HELP,
} cef_cursor_type_t;

// Single bits that are or-ed together in the modifiers field of the event records: shift with the
// left mouse button held is 2 | 16 = 18. Test them with a bitwise and, not with equality.
typedef enum {
  EVENTFLAG_NONE = 0,
  EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
  EVENTFLAG_SHIFT_DOWN = 1 << 1,
  EVENTFLAG_CONTROL_DOWN = 1 << 2,
  EVENTFLAG_ALT_DOWN = 1 << 3,
  EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
  EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
  EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
  EVENTFLAG_COMMAND_DOWN = 1 << 7,
  EVENTFLAG_NUM_LOCK_ON = 1 << 8,
  EVENTFLAG_IS_KEY_PAD = 1 << 9,
} cef_event_flags_t;

typedef enum {
  MBT_LEFT = 0,
  MBT_MIDDLE,
  MBT_RIGHT,
} cef_mouse_button_type_t;

typedef enum {
  KEYEVENT_RAWKEYDOWN = 0,
  KEYEVENT_KEYDOWN,
  KEYEVENT_KEYUP,
  KEYEVENT_CHAR,
} cef_key_event_type_t;

typedef enum {
  CEF_TET_RELEASED = 0,
  CEF_TET_PRESSED,
  CEF_TET_MOVED,
  CEF_TET_CANCELLED,
} cef_touch_event_type_t;

typedef enum {
  CEF_POINTER_TYPE_TOUCH = 0,
  CEF_POINTER_TYPE_MOUSE,
} cef_pointer_type_t;

struct CefScreenInfo {
  float device_scale_factor = 1;
  // Bits per pixel over all color components; the defaults agree as 3 components of 8 bits.
  int depth = 24;
  int depth_per_component = 8;
  int is_monochrome = 0;
  CefRect rect;
  CefRect available_rect;
};

struct CefCursorInfo {
  int hotspot_x = 0;
  int hotspot_y = 0;
  float image_scale_factor = 1;
  // A bare pointer: copying the record copies the address, not the pixels, and destroying the
  // record frees nothing.
  const void* buffer = nullptr;
  CefSize size;
};

// The constructor keeps the ends as given, with no ordering or check: (5, 2) stays (5, 2) and
// differs from (2, 5). A default range is 0 to 0.
struct CefRange {
  CefRange() = default;
  CefRange(uint32_t from_arg, uint32_t to_arg) : from(from_arg), to(to_arg) {}
  friend bool operator==(const CefRange& a, const CefRange& b) {
    return a.from == b.from && a.to == b.to;
  }
  uint32_t from = 0;
  uint32_t to = 0;
};

// In the view's logical coordinates.
struct CefMouseEvent {
  int x = 0;
  int y = 0;
  uint32_t modifiers = 0;
};

struct CefKeyEvent {
  cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
  uint32_t modifiers = 0;
  int windows_key_code = 0;
  int native_key_code = 0;
  int is_system_key = 0;
  // One UTF-16 code unit, so a character above U+FFFF does not fit in a single field.
  char16_t character = 0;
  char16_t unmodified_character = 0;
  int focus_on_editable_field = 0;
};

struct CefTouchEvent {
  // Tells simultaneous contacts apart; the events of one finger carry the same id from press to
  // release or cancel.
  int id = 0;
  float x = 0;
  float y = 0;
  float radius_x = 0;
  float radius_y = 0;
  float rotation_angle = 0;
  float pressure = 0;
  cef_touch_event_type_t type = CEF_TET_RELEASED;
  uint32_t modifiers = 0;
  cef_pointer_type_t pointer_type = CEF_POINTER_TYPE_TOUCH;
};

struct CefCompositionUnderline {
  CefRange range;
  cef_color_t color = 0;
  cef_color_t background_color = 0;
  int thick = 0;
};
