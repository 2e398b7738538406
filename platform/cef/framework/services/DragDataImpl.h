// The framework's drag data: what a drag out of a page carries (link, text,
// markup, a file's name and contents) or what a drop from outside brings
// (text and file paths). Read-only once handed to the client by the
// framework; clones and data made with Create are writable.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/LiveObject.h"
#include "include/cef_drag_data.h"

namespace cef_framework {

class DragDataImpl : public CefDragData, private LiveObject {
 public:
  struct Contents {
    std::string link_url;
    std::string link_title;
    std::string fragment_text;
    std::string fragment_html;
    std::string file_name;
    std::string file_contents;
    // Files dropped from outside: path and display name.
    std::vector<std::pair<std::string, std::string>> files;
  };

  explicit DragDataImpl(Contents contents, bool read_only = false);

  bool IsLink() override;
  bool IsFragment() override;
  bool IsFile() override;
  CefString GetLinkURL() override;
  CefString GetLinkTitle() override;
  CefString GetFragmentText() override;
  CefString GetFragmentHtml() override;
  CefString GetFileName() override;
  bool GetFileNames(std::vector<CefString>& names) override;
  bool GetFilePaths(std::vector<CefString>& paths) override;
  CefRefPtr<CefDragData> Clone() override;
  bool IsReadOnly() override { return read_only_; }
  size_t GetFileContents(CefRefPtr<CefStreamWriter> writer) override;
  void SetLinkURL(const CefString& url) override;
  void SetLinkTitle(const CefString& title) override;
  void SetFragmentText(const CefString& text) override;
  void SetFragmentHtml(const CefString& html) override;
  void ResetFileContents() override;
  void AddFile(const CefString& path, const CefString& display_name) override;

  Contents Copy();

 private:
  ~DragDataImpl() override = default;
  void Set(std::string Contents::*field, const CefString& value);

  std::mutex lock_;
  Contents contents_;
  const bool read_only_;

  IMPLEMENT_REFCOUNTING(DragDataImpl);
  DISALLOW_COPY_AND_ASSIGN(DragDataImpl);
};

}  // namespace cef_framework
