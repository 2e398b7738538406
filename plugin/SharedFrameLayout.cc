/*
 * Reads the header of a shared frame region, checks that the three planes it describes fit inside
 * the region, and forms the names of a user's shared objects. Header values are copied out first
 * and then passed to IsUsable, whose offsets tell where each plane starts. The name functions join
 * strings without checking them, so IsAcceptableUserNumber has to be applied to the user number
 * beforehand.
 */
#include "SharedFrameLayout.h"

#include <cstring>

namespace shared_frame {

namespace {

int32_t ReadInt32(const uint8_t* at) {
  // Copied bytewise because the address need not be aligned for an int32_t; the value is in the
  // machine's own byte order.
  int32_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

}  // namespace

// Fields are copied one after another, so they belong to the same frame only while the producer is
// kept from writing.
Header ReadHeader(const uint8_t* region) {
  Header header;
  std::memcpy(&header.sequence, region + kSequenceOffset, sizeof(header.sequence));
  header.byte_size = ReadInt32(region + kByteSizeOffset);
  header.width = ReadInt32(region + kWidthOffset);
  header.height = ReadInt32(region + kHeightOffset);
  header.y_stride = ReadInt32(region + kYStrideOffset);
  header.u_stride = ReadInt32(region + kUStrideOffset);
  header.v_stride = ReadInt32(region + kVStrideOffset);
  return header;
}

bool IsUsable(int32_t width, int32_t height, int32_t y_stride, int32_t u_stride,
              int32_t v_stride, uint64_t region_size, PlaneOffsets* offsets) {
  if (width <= 0 || height <= 0) return false;
  // Rounds up for odd sizes, 5 giving 3, and widens first so that adding 1 to the largest int32_t
  // cannot overflow.
  const int64_t half_width = (int64_t{width} + 1) / 2;
  const int64_t half_height = (int64_t{height} + 1) / 2;
  if (y_stride < width || u_stride < half_width || v_stride < half_width) return false;
  // For 640x480 with strides 640, 320 and 320: y is 36, u is 36 + 307200 = 307236, v is 307236 +
  // 76800 = 384036 and end is 460836.
  PlaneOffsets at;
  at.y = kHeaderSize;
  at.u = at.y + uint64_t(height) * uint64_t(y_stride);
  at.v = at.u + (uint64_t(height) * uint64_t(u_stride)) / 2;
  // The last row counts only its visible bytes, so its stride padding may lie past the region's
  // end.
  const uint64_t y_end = at.y + uint64_t(height - 1) * uint64_t(y_stride) + uint64_t(width);
  const uint64_t u_end =
      at.u + uint64_t(half_height - 1) * uint64_t(u_stride) + uint64_t(half_width);
  const uint64_t v_end =
      at.v + uint64_t(half_height - 1) * uint64_t(v_stride) + uint64_t(half_width);
  at.end = y_end > u_end ? y_end : u_end;
  if (v_end > at.end) at.end = v_end;
  if (at.end > region_size) return false;
  // Written only on success; a refused frame leaves the caller's offsets unchanged.
  if (offsets) *offsets = at;
  return true;
}

bool IsAcceptableUserNumber(const std::string& user) {
  for (char c : user) {
    // Plain ASCII ranges do not depend on the locale. With "/" and "." refused, the number stays a
    // single part of a file name.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_') return false;
  }
  return true;
}

std::string RegionPath(const std::string& user) { return "/tmp/" + user + "SHM"; }
std::string MutexPath(const std::string& user) { return "/tmp/" + user + "M"; }
std::string SemaphoreName(const std::string& user) { return "/" + user + "SEM"; }
std::string SemaphoreFilePath(const std::string& semaphore_name) {
  // Drops the leading slash; the empty case is separate because substr(1) on an empty string
  // throws.
  return "/dev/shm/sem." + semaphore_name.substr(semaphore_name.empty() ? 0 : 1);
}

}  // namespace shared_frame
