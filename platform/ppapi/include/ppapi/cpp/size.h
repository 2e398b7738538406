/*
 * Holds a width and height that are never negative: the constructor and setters turn negative
 * values into 0, so Size(-5, 10) is 0 by 10 and empty. Allocation code relies on this when it
 * casts them to unsigned.
 */
#ifndef PPAPI_CPP_SIZE_H_
#define PPAPI_CPP_SIZE_H_

#include <cstdint>

namespace pp {

class Size {
 public:
  Size() = default;
  Size(int32_t w, int32_t h) : width_(w < 0 ? 0 : w), height_(h < 0 ? 0 : h) {}
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  void set_width(int32_t w) { width_ = w < 0 ? 0 : w; }
  void set_height(int32_t h) { height_ = h < 0 ? 0 : h; }
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }
  bool operator==(const Size& o) const { return width_ == o.width_ && height_ == o.height_; }
  bool operator!=(const Size& o) const { return !(*this == o); }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace pp

#endif  // PPAPI_CPP_SIZE_H_
