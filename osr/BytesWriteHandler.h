// A growable in-memory stream that collects a dragged file's contents for a
// destination that asks for them as pasteboard data. Any thread.
#pragma once

#include <cstddef>
#include <mutex>

#include "include/cef_stream.h"

namespace client {

class BytesWriteHandler : public CefWriteHandler {
 public:
  // `grow` is the initial size and the least the buffer grows by.
  explicit BytesWriteHandler(size_t grow);
  ~BytesWriteHandler() override;

  size_t Write(const void* ptr, size_t size, size_t n) override;
  int Seek(int64 offset, int whence) override;
  int64 Tell() override;
  int Flush() override { return 0; }
  bool MayBlock() override { return false; }

  const void* GetData() const { return data_; }
  // The bytes up to the position, but never past the last byte written: a
  // seek beyond them must not expose memory nobody wrote.
  size_t GetDataSize() const;
  size_t GetBufferSize() const;

 private:
  const size_t grow_;
  void* data_;
  size_t datasize_;
  size_t offset_ = 0;
  size_t written_ = 0;
  mutable std::mutex lock_;

  IMPLEMENT_REFCOUNTING(BytesWriteHandler);
  DISALLOW_COPY_AND_ASSIGN(BytesWriteHandler);
};

}  // namespace client
