/*
 * Holds a pair of signed coordinates, (0, 0) by default; negative values are kept, and painting
 * clips them later.
 */
#ifndef PPAPI_CPP_POINT_H_
#define PPAPI_CPP_POINT_H_

#include <cstdint>

namespace pp {

class Point {
 public:
  Point() = default;
  Point(int32_t x, int32_t y) : x_(x), y_(y) {}
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  void set_x(int32_t x) { x_ = x; }
  void set_y(int32_t y) { y_ = y; }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

}  // namespace pp

#endif  // PPAPI_CPP_POINT_H_
