/*
 * Turns a seek request into an absolute stream position.
 */
#include "framework/services/StreamPosition.h"

#include <cstdio>

namespace cef_framework {

bool StreamPosition::Resolve(int64 current, int64 size, int64 offset, int whence, int64* target) {
  int64 base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = current;
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      return false;
  }
  int64 result = 0;
  // Only the start is a bound: with size 10, SEEK_END and offset 5 give 15, while offset -11 is
  // refused.
  if (__builtin_add_overflow(base, offset, &result) || result < 0) return false;
  *target = result;
  return true;
}

}  // namespace cef_framework
