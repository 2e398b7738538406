// Pixel memory of images and 2D contexts. Buffers are reused: a context
// takes a painted image's buffer over instead of copying it, and the buffer
// it lets go of serves a later image. Fresh memory would cost a page fault
// per page at first touch, far more than zeroing memory that is in use.
//
// Threads: a buffer is written on the plug-in main thread only; one held by
// a flush record is never written again and may be read on any thread. The
// pool of free buffers has a lock of its own; buffers go back to it from
// any thread.
#ifndef PLATFORM_PPAPI_SRC_PIXELBUFFER_H_
#define PLATFORM_PPAPI_SRC_PIXELBUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pp {
namespace internal {

class PixelBuffer {
 public:
  // Bytes all zero; null when the memory cannot be had.
  static std::shared_ptr<PixelBuffer> Zeroed(size_t bytes);
  static std::shared_ptr<PixelBuffer> CopyOf(const PixelBuffer& other);

  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  friend class PixelPool;
  PixelBuffer(uint8_t* data, size_t size) : data_(data), size_(size) {}
  ~PixelBuffer();

  uint8_t* data_;
  size_t size_;
};

}  // namespace internal
}  // namespace pp

#endif  // PLATFORM_PPAPI_SRC_PIXELBUFFER_H_
