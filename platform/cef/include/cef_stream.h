// Reading bytes from a file or a block of memory.
#pragma once

#include <cstdio>

#include "include/cef_base.h"

class CefStreamReader : public virtual CefBaseRefCounted {
 public:
  // Null when the file cannot be opened for reading (or the framework is not
  // loaded).
  static CefRefPtr<CefStreamReader> CreateForFile(const CefString& file_name);
  // Reads a copy of the `size` bytes at `data`.
  static CefRefPtr<CefStreamReader> CreateForData(void* data, size_t size);

  // Reads up to `n` items of `size` bytes into `ptr`; the number of whole
  // items read. A partial trailing item is not consumed.
  virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
  // `whence` is SEEK_SET, SEEK_CUR or SEEK_END. 0 on success, -1 (and the
  // position unchanged) for a position before the start or a bad `whence`.
  // Seeking past the end is allowed; reads there give nothing.
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  // Non-zero while the position is at or past the end.
  virtual int Eof() = 0;
  // True when reads may block (a file), false for memory.
  virtual bool MayBlock() = 0;
};
