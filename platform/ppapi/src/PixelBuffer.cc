/*
 * Recycles page-mapped pixel memory through one process-wide pool. Zeroed takes a free buffer of
 * the same size or maps a new one, and the deleter of the shared pointer hands the buffer back
 * instead of destroying it. Memory is unmapped only when the pool evicts a buffer.
 */
#include "PixelBuffer.h"

#include <sys/mman.h>

#include <cstring>
#include <deque>
#include <mutex>

namespace pp {
namespace internal {

// Free buffers, newest last. Bounded, so that a burst of odd sizes does not
// pin memory for good.
class PixelPool {
 public:
  static PixelPool& Get() {
    // Never destroyed: buffers may come back while the process exits.
    static PixelPool* pool = new PixelPool;
    return *pool;
  }

  // A buffer of exactly bytes, all zero.
  PixelBuffer* Take(size_t bytes) {
    PixelBuffer* reused = TakeFree(bytes);
    if (reused) {
      // A reused buffer still holds old pixels; a new anonymous mapping is already zero.
      std::memset(reused->data_, 0, bytes);
      return reused;
    }
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return at == MAP_FAILED ? nullptr : new PixelBuffer(static_cast<uint8_t*>(at), bytes);
  }

  void Give(PixelBuffer* buffer) {
    // Deleted after the lock is released, so that unmapping does not hold up other threads.
    PixelBuffer* evicted = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      free_.push_back(buffer);
      bytes_ += buffer->size_;
      // One call evicts at most one buffer, the oldest: a ninth small buffer pushes out the first.
      if (free_.size() > kMaxBuffers || bytes_ > kMaxBytes) {
        evicted = free_.front();
        free_.pop_front();
        bytes_ -= evicted->size_;
      }
    }
    delete evicted;
  }

 private:
  static const size_t kMaxBuffers = 8;
  static const size_t kMaxBytes = size_t{96} << 20;

  PixelBuffer* TakeFree(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
      if ((*it)->size_ != bytes) continue;
      PixelBuffer* buffer = *it;
      // A reverse iterator's base() is one element further on, so next(it).base() is the element
      // that it refers to.
      free_.erase(std::next(it).base());
      bytes_ -= bytes;
      return buffer;
    }
    return nullptr;
  }

  std::mutex mutex_;
  std::deque<PixelBuffer*> free_;
  size_t bytes_ = 0;
};

std::shared_ptr<PixelBuffer> PixelBuffer::Zeroed(size_t bytes) {
  if (bytes == 0) return nullptr;
  PixelBuffer* buffer = PixelPool::Get().Take(bytes);
  if (!buffer) return nullptr;
  return std::shared_ptr<PixelBuffer>(buffer, [](PixelBuffer* b) { PixelPool::Get().Give(b); });
}

std::shared_ptr<PixelBuffer> PixelBuffer::CopyOf(const PixelBuffer& other) {
  std::shared_ptr<PixelBuffer> copy = Zeroed(other.size_);
  if (copy) std::memcpy(copy->data_, other.data_, other.size_);
  return copy;
}

PixelBuffer::~PixelBuffer() { munmap(data_, size_); }

}  // namespace internal
}  // namespace pp
