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

// Receives the bytes a stream writer is given; implemented by the client.
class CefWriteHandler : public virtual CefBaseRefCounted {
 public:
  // Writes `n` items of `size` bytes from `ptr`; the number of items written.
  virtual size_t Write(const void* ptr, size_t size, size_t n) = 0;
  // `whence` is SEEK_SET, SEEK_CUR or SEEK_END; 0 on success, -1 otherwise.
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  // 0 on success.
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};

// Writing bytes to a file or to a client's handler.
class CefStreamWriter : public virtual CefBaseRefCounted {
 public:
  // Null when the file cannot be opened for writing (or the framework is not
  // loaded). An existing file is truncated.
  static CefRefPtr<CefStreamWriter> CreateForFile(const CefString& file_name);
  // Null for a null handler.
  static CefRefPtr<CefStreamWriter> CreateForHandler(CefRefPtr<CefWriteHandler> handler);

  virtual size_t Write(const void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};
