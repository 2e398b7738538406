// Owner and registry of every root window; quits the main loop when the last
// one is gone.
#pragma once

#include <memory>
#include <set>

#include "ImageCache.h"
#include "RootWindow.h"
#include "TempWindowMac.h"
#include "include/base/cef_lock.h"

namespace client {

class RootWindowManager : public RootWindow::Delegate {
 public:
  explicit RootWindowManager(bool terminate_when_all_windows_closed);
  ~RootWindowManager() override;

  // Main thread.
  scoped_refptr<RootWindow> CreateRootWindow(const RootWindowConfig& config);
  // Main thread. Null when no window shows that browser yet.
  scoped_refptr<RootWindow> GetWindowForBrowser(int browser_id) const;
  // UI thread. A window for a browser the framework creates (the developer
  // tools): fills `windowInfo`, `client` and `settings` for that creation.
  scoped_refptr<RootWindow> CreateRootWindowAsPopup(bool with_controls, bool with_osr,
                                                    const CefPopupFeatures& popupFeatures,
                                                    CefWindowInfo& windowInfo,
                                                    CefRefPtr<CefClient>& client,
                                                    CefBrowserSettings& settings);
  // Any thread.
  CefRefPtr<CefBrowser> GetActiveBrowser() const;
  // Any thread; the closing happens on the main thread.
  void CloseAllWindows(bool force);

  bool context_per_browser() const { return context_per_browser_; }

 protected:
  // Registers a window made elsewhere; any thread.
  void OnRootWindowCreated(scoped_refptr<RootWindow> root_window);

 private:
  void CleanupOnUIThread();

  // RootWindow::Delegate
  CefRefPtr<CefRequestContext> GetRequestContext(RootWindow* root_window) override;
  scoped_refptr<ImageCache> GetImageCache() override;
  void OnTest(RootWindow* root_window, int test_id) override;
  void OnExit(RootWindow* root_window) override;
  void OnRootWindowDestroyed(RootWindow* root_window) override;
  void OnRootWindowActivated(RootWindow* root_window) override;
  void OnBrowserCreated(RootWindow* root_window, CefRefPtr<CefBrowser> browser) override;

  const bool quit_when_last_closed_;
  bool context_per_browser_;
  bool context_shared_cache_;
  std::set<scoped_refptr<RootWindow>> root_windows_;
  scoped_refptr<RootWindow> active_window_;
  // Guards active_window_browser_ only, which any thread may read.
  mutable base::Lock browser_lock_;
  CefRefPtr<CefBrowser> active_window_browser_;
  CefRefPtr<CefRequestContext> shared_context_;
  scoped_refptr<ImageCache> image_cache_;
  // The hidden parent of pop-up browsers until their window exists.
  std::unique_ptr<TempWindowMac> popup_parent_;

  RootWindowManager(const RootWindowManager&) = delete;
  RootWindowManager& operator=(const RootWindowManager&) = delete;
};

}  // namespace client
