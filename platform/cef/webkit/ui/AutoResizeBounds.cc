/*
 * Enable checks and stores the limits, and Next clamps each reported size to them before comparing
 * it with the last one told.
 */
#include "ui/AutoResizeBounds.h"

#include <algorithm>

namespace cef_webkit {

bool AutoResizeBounds::Enable(const CefSize& min_size, const CefSize& max_size) {
  enabled_ = min_size.width >= 0 && min_size.height >= 0 && min_size.width <= max_size.width &&
             min_size.height <= max_size.height;
  if (!enabled_) return false;
  min_ = min_size;
  max_ = max_size;
  // New bounds: the next report is told even when its size is the last one.
  told_ = false;
  return true;
}

bool AutoResizeBounds::Next(int width, int height, CefSize* size) {
  if (!enabled_ || width < 0 || height < 0) return false;
  const CefSize clamped = Clamp(CefSize(width, height), min_, max_);
  // Compared after clamping: with a maximum of 400x300 and a minimum of 100x100, reports of
  // 500x200 and then 450x200 both become 400x200, and only the first returns true.
  if (told_ && clamped == last_) return false;
  told_ = true;
  last_ = clamped;
  *size = clamped;
  return true;
}

CefSize AutoResizeBounds::Clamp(const CefSize& size, const CefSize& min_size,
                                const CefSize& max_size) {
  return CefSize(std::min(std::max(size.width, min_size.width), max_size.width),
                 std::min(std::max(size.height, min_size.height), max_size.height));
}

}  // namespace cef_webkit
