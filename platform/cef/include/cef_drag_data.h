// What a drag carries: a link, text, markup or files.
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_stream.h"

class CefDragData : public virtual CefBaseRefCounted {
 public:
  // Empty, writable drag data; null when the framework is not loaded.
  static CefRefPtr<CefDragData> Create();

  virtual bool IsLink() = 0;
  virtual bool IsFragment() = 0;
  virtual bool IsFile() = 0;
  virtual CefString GetLinkURL() = 0;
  virtual CefString GetLinkTitle() = 0;
  virtual CefString GetFragmentText() = 0;
  virtual CefString GetFragmentHtml() = 0;
  virtual CefString GetFileName() = 0;
  virtual bool GetFileNames(std::vector<CefString>& names) = 0;

  // A writable copy; null where the data cannot be copied.
  virtual CefRefPtr<CefDragData> Clone() { return nullptr; }
  virtual bool IsReadOnly() { return true; }
  // Writes the dragged file's contents into `writer` and returns the bytes
  // written; with a null writer, returns their size without writing.
  virtual size_t GetFileContents(CefRefPtr<CefStreamWriter> /*writer*/) { return 0; }
  // The paths of the files dropped from outside.
  virtual bool GetFilePaths(std::vector<CefString>& paths) {
    paths.clear();
    return false;
  }
  // Setters do nothing on read-only data.
  virtual void SetLinkURL(const CefString& /*url*/) {}
  virtual void SetLinkTitle(const CefString& /*title*/) {}
  virtual void SetFragmentText(const CefString& /*text*/) {}
  virtual void SetFragmentHtml(const CefString& /*html*/) {}
  // Drops the file contents (and the file name that goes with them).
  virtual void ResetFileContents() {}
  virtual void AddFile(const CefString& /*path*/, const CefString& /*display_name*/) {}
};
