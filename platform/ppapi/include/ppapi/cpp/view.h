#ifndef PPAPI_CPP_VIEW_H_
#define PPAPI_CPP_VIEW_H_

#include "ppapi/cpp/rect.h"

namespace pp {

// A snapshot of the embed's view: its rectangle in view units and the device
// pixels per unit.
class View {
 public:
  View() = default;
  View(const Rect& rect, float device_scale, bool visible = true)
      : rect_(rect), device_scale_(device_scale), visible_(visible) {}
  Rect GetRect() const { return rect_; }
  float GetDeviceScale() const { return device_scale_; }
  float GetCSSScale() const { return 1.0f; }
  bool IsVisible() const { return visible_; }
  bool IsPageVisible() const { return visible_; }

 private:
  Rect rect_;
  float device_scale_ = 1.0f;
  bool visible_ = true;
};

}  // namespace pp

#endif  // PPAPI_CPP_VIEW_H_
