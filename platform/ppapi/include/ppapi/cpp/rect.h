/*
 * Joins a Point and a Size and takes its rules from them: x and y may be negative, while a
 * negative width or height becomes 0.
 */
#ifndef PPAPI_CPP_RECT_H_
#define PPAPI_CPP_RECT_H_

#include <cstdint>

#include "ppapi/cpp/point.h"
#include "ppapi/cpp/size.h"

namespace pp {

class Rect {
 public:
  Rect() = default;
  Rect(int32_t x, int32_t y, int32_t w, int32_t h) : point_(x, y), size_(w, h) {}
  Rect(const Point& p, const Size& s) : point_(p), size_(s) {}
  // The corner stays at (0, 0), so this form names a whole image.
  explicit Rect(const Size& s) : size_(s) {}
  int32_t x() const { return point_.x(); }
  int32_t y() const { return point_.y(); }
  int32_t width() const { return size_.width(); }
  int32_t height() const { return size_.height(); }
  const Point& point() const { return point_; }
  const Size& size() const { return size_; }
  bool IsEmpty() const { return size_.IsEmpty(); }

 private:
  Point point_;
  Size size_;
};

}  // namespace pp

#endif  // PPAPI_CPP_RECT_H_
