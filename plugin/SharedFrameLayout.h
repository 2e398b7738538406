// Layout of a user's shared frame region and mutex file, as the producer
// writes them.
#ifndef PLUGIN_SHAREDFRAMELAYOUT_H_
#define PLUGIN_SHAREDFRAMELAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace shared_frame {

const uint64_t kRegionSize = 8388608;
const uint64_t kMutexFileSize = 64;
const uint64_t kHeaderSize = 36;

// Header field offsets.
const size_t kSequenceOffset = 0;
const size_t kByteSizeOffset = 8;
const size_t kWidthOffset = 12;
const size_t kHeightOffset = 16;
const size_t kYStrideOffset = 20;
const size_t kUStrideOffset = 24;
const size_t kVStrideOffset = 28;

// The mutex file holds the pthread mutex at offset 0 and, once it has been
// initialised, kMutexReadyMagic at kMutexReadyOffset; a file with the mark
// is never initialised again.
const size_t kMutexReadyOffset = 56;
const uint64_t kMutexReadyMagic = 0x31307854554d5256ull;

struct Header {
  uint64_t sequence = 0;
  int32_t byte_size = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t y_stride = 0;
  int32_t u_stride = 0;
  int32_t v_stride = 0;
};

// Offsets from the region's start; every sum in 64 bits.
struct PlaneOffsets {
  uint64_t y = 0;
  uint64_t u = 0;
  uint64_t v = 0;
  uint64_t end = 0;  // one past the last byte any plane uses
};

Header ReadHeader(const uint8_t* region);

// False for a frame that cannot be converted: a size not positive, a stride
// narrower than its plane, or a plane byte outside region_size bytes.
bool IsUsable(int32_t width, int32_t height, int32_t y_stride, int32_t u_stride,
              int32_t v_stride, uint64_t region_size, PlaneOffsets* offsets = nullptr);

// "Names" of the user's objects, and the check of the user number that
// forms them: letters, digits, "-" and "_" only (the empty text too).
bool IsAcceptableUserNumber(const std::string& user);
std::string RegionPath(const std::string& user);
std::string MutexPath(const std::string& user);
std::string SemaphoreName(const std::string& user);
// Where the system keeps a named semaphore's file ("/NAME" -> /dev/shm/sem.NAME).
std::string SemaphoreFilePath(const std::string& semaphore_name);

}  // namespace shared_frame

#endif  // PLUGIN_SHAREDFRAMELAYOUT_H_
