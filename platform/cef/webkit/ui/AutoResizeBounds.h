// A browser's auto-resize: the bounds its client set and the last size it
// was told, so each content size the page reports becomes at most one
// OnAutoResize, within the bounds.
#pragma once

#include "include/internal/cef_types.h"

namespace cef_webkit {

class AutoResizeBounds {
 public:
  // False, and off, for bounds that hold no size: a negative minimum side,
  // or a minimum side above the maximum one.
  bool Enable(const CefSize& min_size, const CefSize& max_size);
  void Disable() { enabled_ = false; }
  bool enabled() const { return enabled_; }

  // The content size within the bounds, in `size`; false while off, for a
  // negative content size, and when it is the size told last.
  bool Next(int width, int height, CefSize* size);

  static CefSize Clamp(const CefSize& size, const CefSize& min_size, const CefSize& max_size);

 private:
  bool enabled_ = false;
  CefSize min_;
  CefSize max_;
  bool told_ = false;
  CefSize last_;
};

}  // namespace cef_webkit
