// Stand-ins for a root window and its browser: the manager only reads their
// identity, so everything else does nothing.
#pragma once

#include <vector>

#include "RootWindow.h"
#include "StubBrowser.h"

namespace browser_test {

using FakeBrowser = test_support::StubBrowser;

// Closing reports the window destroyed at once, as a window whose browser is
// already gone would.
class FakeRootWindow : public client::RootWindow {
 public:
  explicit FakeRootWindow(bool with_extension = false) : with_extension_(with_extension) {}

  // For windows registered without Init or InitAsPopup, which otherwise store the delegate. It
  // must be set before Close, which uses it without a check.
  void SetDelegate(Delegate* delegate) { delegate_ = delegate; }
  // Until this is called GetBrowser returns null, which lets a test play a window whose browser is
  // still being created.
  void SetBrowser(CefRefPtr<CefBrowser> browser) { browser_ = browser; }
  int close_count() const { return close_count_; }
  // The sizes of the extension sets the window was told of.
  const std::vector<size_t>& extension_changes() const { return extension_changes_; }
  // Keeps one entry per call, so {0, 1} reads as: told of an empty set first, then of a set with
  // one extension.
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
  // The count goes up before the delegate is told, because that call may make the manager drop its
  // reference. A test that reads the count afterwards must hold a reference of its own. The
  // argument is ignored, so forced and ordinary closing act alike.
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
  // Private, so that a window can't be put on the stack or deleted directly; its lifetime belongs
  // to the references held on it.
  ~FakeRootWindow() override = default;

  const bool with_extension_;
  CefRefPtr<CefBrowser> browser_;
  int close_count_ = 0;
  std::vector<size_t> extension_changes_;
};

}  // namespace browser_test
