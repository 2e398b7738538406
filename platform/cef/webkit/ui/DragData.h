// What a drag entering a view carries, as far as its offered types tell
// before the drop: the engine's data arrives only with the drop itself.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "include/cef_drag_data.h"

namespace cef_webkit {

class DragData : public CefDragData {
 public:
  static CefRefPtr<DragData> FromContext(GdkDragContext* context);

  bool IsLink() override { return link_; }
  bool IsFragment() override { return fragment_; }
  bool IsFile() override { return file_; }
  CefString GetLinkURL() override { return CefString(); }
  CefString GetLinkTitle() override { return CefString(); }
  CefString GetFragmentText() override { return CefString(); }
  CefString GetFragmentHtml() override { return CefString(); }
  CefString GetFileName() override { return CefString(); }
  bool GetFileNames(std::vector<CefString>& names) override {
    names.clear();
    return false;
  }

 private:
  DragData() = default;

  bool link_ = false;
  bool fragment_ = false;
  bool file_ = false;

  IMPLEMENT_REFCOUNTING(DragData);
};

}  // namespace cef_webkit
