/*
 * Implements the writer over a C file handle: Open creates it, one lock serialises the operations
 * on the handle, and the destructor closes it.
 */
#include "framework/services/StreamWriters.h"

#include "framework/services/StreamPosition.h"

namespace cef_framework {

CefRefPtr<CefStreamWriter> FileStreamWriter::Open(const std::string& path) {
  if (path.empty()) return nullptr;
  // The "e" sets close-on-exec, so programs started by this process do not inherit the file.
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  if (file == nullptr) return nullptr;
  return new FileStreamWriter(file);
}

FileStreamWriter::~FileStreamWriter() { std::fclose(file_); }

size_t FileStreamWriter::Write(const void* ptr, size_t size, size_t n) {
  if (ptr == nullptr || size == 0) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  return std::fwrite(ptr, size, n, file_);
}

int FileStreamWriter::Seek(int64 offset, int whence) {
  std::lock_guard<std::mutex> hold(lock_);
  const long current = std::ftell(file_);
  // The size is learned by moving to the end, so the old position is read first and restored below
  // when the target is refused.
  if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file_);
  int64 target = 0;
  const bool ok = current >= 0 && size >= 0 &&
                  StreamPosition::Resolve(current, size, offset, whence, &target);
  std::fseek(file_, ok ? static_cast<long>(target) : current, SEEK_SET);
  return ok ? 0 : -1;
}

int64 FileStreamWriter::Tell() {
  std::lock_guard<std::mutex> hold(lock_);
  return std::ftell(file_);
}

int FileStreamWriter::Flush() {
  std::lock_guard<std::mutex> hold(lock_);
  return std::fflush(file_) == 0 ? 0 : -1;
}

}  // namespace cef_framework
