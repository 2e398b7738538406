// Touches of a windowless browser as the GDK touch events a touch screen
// gives the web view: the engine turns them into the page's touch events
// (and, for the first finger, its pointer emulation).
#pragma once

#include <gdk/gdk.h>

#include "include/internal/cef_types_osr.h"

namespace cef_webkit {

GdkEventType GdkTypeForTouch(cef_touch_event_type_t type);

// The sequence of a touch id: one per finger, never null (null is the
// pointer's).
GdkEventSequence* SequenceForTouch(int id);

// Type, position in device pixels, modifier state and sequence of `event`
// from `touch` at `scale`.
void FillTouchEvent(const CefTouchEvent& touch, float scale, guint state,
                    bool emulating_pointer, GdkEventTouch* event);

}  // namespace cef_webkit
