// Stand-ins for a root window and its browser: the manager only reads their
// identity, so everything else does nothing.
#pragma once

#include <vector>

#include "RootWindow.h"

namespace browser_test {

class FakeBrowser : public CefBrowser {
 public:
  explicit FakeBrowser(int id) : id_(id) {}

  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return false; }
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(int64) override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(const CefString&) override { return nullptr; }
  size_t GetFrameCount() override { return 0; }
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
  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

// Closing reports the window destroyed at once, as a window whose browser is
// already gone would.
class FakeRootWindow : public client::RootWindow {
 public:
  explicit FakeRootWindow(bool with_extension = false) : with_extension_(with_extension) {}

  void SetDelegate(Delegate* delegate) { delegate_ = delegate; }
  void SetBrowser(CefRefPtr<CefBrowser> browser) { browser_ = browser; }
  int close_count() const { return close_count_; }
  // The sizes of the extension sets the window was told of.
  const std::vector<size_t>& extension_changes() const { return extension_changes_; }
  void OnExtensionsChanged(const client::ExtensionSet& extensions) override {
    extension_changes_.push_back(extensions.size());
  }

  void Init(Delegate* delegate, const client::RootWindowConfig&,
            const CefBrowserSettings&) override {
    delegate_ = delegate;
  }
  void InitAsPopup(Delegate* delegate, bool, bool, const CefPopupFeatures&, CefWindowInfo&,
                   CefRefPtr<CefClient>&, CefBrowserSettings&) override {
    delegate_ = delegate;
  }
  void Show(ShowMode) override {}
  void ToggleFullscreen(bool, bool) override {}
  void SetWindowStyle(bool, bool) override {}
  void SetMinimize(bool) override {}
  void SetSmallClass(bool) override {}
  void SetWindowSize(int, int, bool) override {}
  void Hide() override {}
  void SetBounds(int, int, size_t, size_t, bool) override {}
  void Close(bool) override {
    ++close_count_;
    delegate_->OnRootWindowDestroyed(this);
  }
  void SetDeviceScaleFactor(float) override {}
  float GetDeviceScaleFactor() const override { return 1.0f; }
  CefRefPtr<CefBrowser> GetBrowser() const override { return browser_; }
  NSView* GetWindowHandle() const override { return nullptr; }
  bool WithWindowlessRendering() const override { return false; }
  bool WithExtension() const override { return with_extension_; }
  void SetLocalRecordState(bool, bool) override {}
  void EnableConfirmBox(bool) override {}
  void StartAttentionDetection() override {}
  void MaxRestoreWindow() override {}
  void QuitApp(bool, bool) override {}
  void EnableWindowResizable(bool) override {}
  void SetWindowMinSize(int, int) override {}
  void SetCefWindowState(tagCEFWINSTATEINFO) override {}

 private:
  ~FakeRootWindow() override = default;

  const bool with_extension_;
  CefRefPtr<CefBrowser> browser_;
  int close_count_ = 0;
  std::vector<size_t> extension_changes_;
};

}  // namespace browser_test
