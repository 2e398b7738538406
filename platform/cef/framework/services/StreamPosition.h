// The seek arithmetic that every stream reader shares.
#pragma once

#include "include/internal/cef_types.h"

namespace cef_framework {

class StreamPosition {
 public:
  // The position a seek from `current` in a stream of `size` bytes leads to;
  // false for a bad `whence`, an overflow or a position before the start.
  static bool Resolve(int64 current, int64 size, int64 offset, int whence, int64* target);
};

}  // namespace cef_framework
