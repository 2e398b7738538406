/*
 * Keeps written bytes in a heap buffer behind a stream position. Write grows the buffer and
 * advances, while Seek moves only within what is allocated, so the position never passes the
 * buffer's end. The methods here share that state under one lock.
 */
#include "BytesWriteHandler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace client {

// A failed allocation leaves a size of 0, and the next write then allocates through realloc.
BytesWriteHandler::BytesWriteHandler(size_t grow)
    : grow_(grow), data_(std::malloc(grow)), datasize_(data_ ? grow : 0) {}

BytesWriteHandler::~BytesWriteHandler() { std::free(data_); }

size_t BytesWriteHandler::Write(const void* ptr, size_t size, size_t n) {
  std::lock_guard<std::mutex> hold(lock_);
  size_t count = 0;
  size_t end = 0;
  if (__builtin_mul_overflow(size, n, &count) || __builtin_add_overflow(offset_, count, &end))
    return 0;
  if (count == 0) return n;
  if (ptr == nullptr) return 0;
  // Grows even when the data would fit exactly: with a step of 4, writing 4 bytes into the first 4
  // makes the buffer 8.
  if (end >= datasize_) {
    size_t new_size = 0;
    if (__builtin_add_overflow(datasize_, std::max(grow_, count), &new_size)) return 0;
    void* grown = std::realloc(data_, new_size);
    // When realloc fails the old block stays valid, so earlier data and the position survive.
    if (grown == nullptr) return 0;
    data_ = grown;
    datasize_ = new_size;
  }
  // A seek past the written bytes leaves a gap; it reads as zeros.
  if (offset_ > written_) std::memset(static_cast<char*>(data_) + written_, 0, offset_ - written_);
  std::memcpy(static_cast<char*>(data_) + offset_, ptr, count);
  offset_ = end;
  written_ = std::max(written_, end);
  return n;
}

int BytesWriteHandler::Seek(int64 offset, int whence) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto size = static_cast<int64>(std::min<size_t>(datasize_, std::numeric_limits<int64>::max()));
  int64 target = 0;
  switch (whence) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      if (__builtin_add_overflow(static_cast<int64>(offset_), offset, &target)) return -1;
      break;
    case SEEK_END:
      // The end is the end of the buffer; the offset counts back from it
      // whichever its sign.
      if (offset == std::numeric_limits<int64>::min()) return -1;
      // In a buffer of 100 bytes, 10 and -10 both lead to 90.
      target = size - (offset < 0 ? -offset : offset);
      break;
    default:
      return -1;
  }
  if (target < 0 || target > size) return -1;
  offset_ = static_cast<size_t>(target);
  return 0;
}

int64 BytesWriteHandler::Tell() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int64>(offset_);
}

size_t BytesWriteHandler::GetDataSize() const {
  std::lock_guard<std::mutex> hold(lock_);
  return std::min(offset_, written_);
}

size_t BytesWriteHandler::GetBufferSize() const {
  std::lock_guard<std::mutex> hold(lock_);
  return datasize_;
}

}  // namespace client
