// A browser that is only an identity and, maybe, a main frame: it has no
// host, does nothing it is asked and sends no message.
#pragma once

#include <vector>

#include "include/cef_browser.h"

namespace test_support {

class StubBrowser : public CefBrowser {
 public:
  // With a main frame the browser has a document, and that frame is also
  // its focused one.
  explicit StubBrowser(int id, CefRefPtr<CefFrame> main_frame = nullptr)
      : id_(id), main_frame_(main_frame) {}

  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return main_frame_ != nullptr; }
  CefRefPtr<CefFrame> GetMainFrame() override { return main_frame_; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return main_frame_; }
  CefRefPtr<CefFrame> GetFrame(int64) override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(const CefString&) override { return nullptr; }
  size_t GetFrameCount() override { return main_frame_ ? 1 : 0; }
  void GetFrameIdentifiers(std::vector<int64>&) override {}
  void GetFrameNames(std::vector<CefString>&) override {}
  bool CanGoBack() override { return false; }
  bool CanGoForward() override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void StopLoad() override {}
  bool SendProcessMessage(CefProcessId, CefRefPtr<CefProcessMessage>) override { return false; }

 private:
  const int id_;
  const CefRefPtr<CefFrame> main_frame_;
  IMPLEMENT_REFCOUNTING(StubBrowser);
};

}  // namespace test_support
