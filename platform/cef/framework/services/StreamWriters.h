// The framework's stream writers: one over a file, one over a client's
// write handler.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "framework/LiveObject.h"
#include "include/cef_stream.h"

namespace cef_framework {

// Owns its file from Open to the destructor. Its methods may be called from several threads.
class FileStreamWriter : public CefStreamWriter, private LiveObject {
 public:
  // Null when `path` cannot be opened for writing; an existing file is
  // truncated.
  static CefRefPtr<CefStreamWriter> Open(const std::string& path);

  size_t Write(const void* ptr, size_t size, size_t n) override;
  int Seek(int64 offset, int whence) override;
  int64 Tell() override;
  int Flush() override;
  // File operations can wait on the disk.
  bool MayBlock() override { return true; }

 private:
  // Takes over an open file. Being private, it leaves Open as the way in, and Open has already
  // ruled out null.
  explicit FileStreamWriter(std::FILE* file) : file_(file) {}
  ~FileStreamWriter() override;

  // Guards the file position: a Seek takes several calls, and a Write between them would land in
  // the wrong place.
  std::mutex lock_;
  std::FILE* const file_;

  IMPLEMENT_REFCOUNTING(FileStreamWriter);
  DISALLOW_COPY_AND_ASSIGN(FileStreamWriter);
};

// Passes calls straight to the client's handler and returns its answers unchanged. It adds no
// lock, so any locking is up to the handler.
class HandlerStreamWriter : public CefStreamWriter, private LiveObject {
 public:
  // `handler` must not be null, as the methods use it unchecked.
  explicit HandlerStreamWriter(CefRefPtr<CefWriteHandler> handler) : handler_(handler) {}

  size_t Write(const void* ptr, size_t size, size_t n) override {
    return handler_->Write(ptr, size, n);
  }
  int Seek(int64 offset, int whence) override { return handler_->Seek(offset, whence); }
  int64 Tell() override { return handler_->Tell(); }
  int Flush() override { return handler_->Flush(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  ~HandlerStreamWriter() override = default;

  const CefRefPtr<CefWriteHandler> handler_;

  IMPLEMENT_REFCOUNTING(HandlerStreamWriter);
  DISALLOW_COPY_AND_ASSIGN(HandlerStreamWriter);
};

}  // namespace cef_framework
