/*
 * Serves reads and seeks over the bytes in data_, with position_ as the shared cursor that each
 * method uses under lock_.
 */
#include "framework/services/DataStreamReader.h"

#include <algorithm>
#include <cstring>

#include "framework/services/StreamPosition.h"

namespace cef_framework {

size_t DataStreamReader::Read(void* ptr, size_t size, size_t n) {
  if (!ptr || size == 0 || n == 0) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  const int64 length = static_cast<int64>(data_.size());
  if (position_ >= length) return 0;
  const size_t available = static_cast<size_t>(length - position_);
  // Whole items only; dividing keeps size * n from overflowing.
  const size_t items = std::min(n, available / size);
  // With 10 bytes left, size 4 and n 5, 2 items are copied and 2 bytes stay unread, so the next
  // such Read returns 0 while Eof is still 0.
  std::memcpy(ptr, data_.data() + position_, items * size);
  position_ += static_cast<int64>(items * size);
  return items;
}

int DataStreamReader::Seek(int64 offset, int whence) {
  std::lock_guard<std::mutex> guard(lock_);
  int64 target = 0;
  // On failure position_ stays where it was.
  if (!StreamPosition::Resolve(position_, static_cast<int64>(data_.size()), offset, whence,
                               &target)) {
    return -1;
  }
  position_ = target;
  return 0;
}

int64 DataStreamReader::Tell() {
  std::lock_guard<std::mutex> guard(lock_);
  return position_;
}

int DataStreamReader::Eof() {
  std::lock_guard<std::mutex> guard(lock_);
  return position_ >= static_cast<int64>(data_.size()) ? 1 : 0;
}

}  // namespace cef_framework
