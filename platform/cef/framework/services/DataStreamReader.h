// Reads a private copy of a block of memory.
#pragma once

#include <mutex>
#include <vector>

#include "framework/LiveObject.h"
#include "include/cef_stream.h"

namespace cef_framework {

class DataStreamReader : public CefStreamReader, private LiveObject {
 public:
  explicit DataStreamReader(std::vector<unsigned char> data) : data_(std::move(data)) {}

  size_t Read(void* ptr, size_t size, size_t n) override;
  int Seek(int64 offset, int whence) override;
  int64 Tell() override;
  int Eof() override;
  bool MayBlock() override { return false; }

 private:
  ~DataStreamReader() override = default;

  std::mutex lock_;
  const std::vector<unsigned char> data_;
  // May lie past the end after a seek.
  int64 position_ = 0;

  IMPLEMENT_REFCOUNTING(DataStreamReader);
  DISALLOW_COPY_AND_ASSIGN(DataStreamReader);
};

}  // namespace cef_framework
