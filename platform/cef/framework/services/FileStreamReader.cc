/*
 * Serves stream reads from a C file handle that the object owns from Open until its destructor.
 * Each call takes lock_, because a read or seek is several operations on one shared file position.
 */
#include "framework/services/FileStreamReader.h"

#include <sys/stat.h>

#include "framework/services/StreamPosition.h"

namespace cef_framework {

CefRefPtr<CefStreamReader> FileStreamReader::Open(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  struct stat info;
  // A folder opens for reading too, but holds nothing to read.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return new FileStreamReader(file);
}

FileStreamReader::~FileStreamReader() { std::fclose(file_); }

size_t FileStreamReader::Read(void* ptr, size_t size, size_t n) {
  if (!ptr || size == 0 || n == 0) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  // Remembered so that the position can be corrected after the read; a file that cannot report its
  // position is not read.
  const off_t start = ftello(file_);
  if (start < 0) return 0;
  // Counts whole items. With 10 bytes left, size 4 and n 3, it returns 2 and the position is put
  // back to 8, not left at 10.
  const size_t items = std::fread(ptr, size, n, file_);
  // fread consumes a partial last item; step back over it.
  fseeko(file_, start + static_cast<off_t>(items * size), SEEK_SET);
  return items;
}

int FileStreamReader::Seek(int64 offset, int whence) {
  std::lock_guard<std::mutex> guard(lock_);
  struct stat info;
  // The size is asked for anew, so a file that has grown is measured as it is now.
  if (fstat(fileno(file_), &info) != 0) return -1;
  int64 target = 0;
  if (!StreamPosition::Resolve(ftello(file_), info.st_size, offset, whence, &target)) return -1;
  return fseeko(file_, static_cast<off_t>(target), SEEK_SET) == 0 ? 0 : -1;
}

int64 FileStreamReader::Tell() {
  std::lock_guard<std::mutex> guard(lock_);
  return ftello(file_);
}

int FileStreamReader::Eof() {
  std::lock_guard<std::mutex> guard(lock_);
  struct stat info;
  if (fstat(fileno(file_), &info) != 0) return 1;
  // True as soon as the position reaches the size, without a failed read first, unlike feof.
  return ftello(file_) >= info.st_size ? 1 : 0;
}

}  // namespace cef_framework
