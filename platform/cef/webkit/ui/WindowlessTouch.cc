#include "ui/WindowlessTouch.h"

#include <cstdint>

namespace cef_webkit {

GdkEventType GdkTypeForTouch(cef_touch_event_type_t type) {
  static const struct {
    cef_touch_event_type_t type;
    GdkEventType gdk;
  } kTypes[] = {
      {CEF_TET_PRESSED, GDK_TOUCH_BEGIN},
      {CEF_TET_MOVED, GDK_TOUCH_UPDATE},
      {CEF_TET_CANCELLED, GDK_TOUCH_CANCEL},
  };
  for (const auto& entry : kTypes) {
    if (entry.type == type) return entry.gdk;
  }
  return GDK_TOUCH_END;
}

GdkEventSequence* SequenceForTouch(int id) {
  const uintptr_t value = static_cast<uintptr_t>(static_cast<uint32_t>(id)) + 1;
  return reinterpret_cast<GdkEventSequence*>(value);
}

void FillTouchEvent(const CefTouchEvent& touch, float scale, guint state,
                    bool emulating_pointer, GdkEventTouch* event) {
  event->type = GdkTypeForTouch(touch.type);
  event->time = GDK_CURRENT_TIME;
  event->x = event->x_root = touch.x * static_cast<double>(scale);
  event->y = event->y_root = touch.y * static_cast<double>(scale);
  event->state = state;
  event->sequence = SequenceForTouch(touch.id);
  event->emulating_pointer = emulating_pointer ? TRUE : FALSE;
}

}  // namespace cef_webkit
