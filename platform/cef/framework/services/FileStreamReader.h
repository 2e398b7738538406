// Reads a regular file.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "framework/LiveObject.h"
#include "include/cef_stream.h"

namespace cef_framework {

class FileStreamReader : public CefStreamReader, private LiveObject {
 public:
  // Null when `path` is not a regular file that can be read.
  static CefRefPtr<CefStreamReader> Open(const std::string& path);

  size_t Read(void* ptr, size_t size, size_t n) override;
  int Seek(int64 offset, int whence) override;
  int64 Tell() override;
  int Eof() override;
  bool MayBlock() override { return true; }

 private:
  explicit FileStreamReader(std::FILE* file) : file_(file) {}
  ~FileStreamReader() override;

  std::mutex lock_;
  std::FILE* const file_;

  IMPLEMENT_REFCOUNTING(FileStreamReader);
  DISALLOW_COPY_AND_ASSIGN(FileStreamReader);
};

}  // namespace cef_framework
