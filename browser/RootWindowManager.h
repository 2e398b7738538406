// Owner and registry of every root window; quits the main loop when the last
// one is gone.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <set>

#include "ImageCache.h"
#include "RootWindow.h"
#include "include/base/cef_lock.h"
#include "include/cef_extension.h"

namespace client {

class TempWindowMac;

class RootWindowManager : public RootWindow::Delegate {
 public:
  explicit RootWindowManager(bool terminate_when_all_windows_closed);
  ~RootWindowManager() override;

  // Main thread.
  scoped_refptr<RootWindow> CreateRootWindow(const RootWindowConfig& config);
  // Main thread. Null when no window shows that browser yet.
  scoped_refptr<RootWindow> GetWindowForBrowser(int browser_id) const;
  // Any thread.
  CefRefPtr<CefBrowser> GetActiveBrowser() const;
  // Any thread; the closing happens on the main thread.
  void CloseAllWindows(bool force);

  bool context_per_browser() const { return context_per_browser_; }

  // Pop-up and extension windows.
  // UI thread. Fills the window info, client and settings for the
  // framework's pop-up browser; its window follows the browser.
  scoped_refptr<RootWindow> CreateRootWindowAsPopup(bool with_controls, bool with_osr,
                                                    const CefPopupFeatures& popupFeatures,
                                                    CefWindowInfo& windowInfo,
                                                    CefRefPtr<CefClient>& client,
                                                    CefBrowserSettings& settings);
  // Main thread. A hidden window on the extension's page.
  scoped_refptr<RootWindow> CreateRootWindowAsExtension(CefRefPtr<CefExtension> extension,
                                                        const CefRect& source_bounds,
                                                        CefRefPtr<CefWindow> parent_window,
                                                        const base::Closure& close_callback,
                                                        bool with_controls, bool with_osr);
  // Main thread.
  bool HasRootWindowAsExtension(CefRefPtr<CefExtension> extension);
  // Any thread. Keeps an extension that has a page to show, once per
  // identifier, and tells the normal windows.
  void AddExtension(CefRefPtr<CefExtension> extension);

 protected:
  // Registers a window made elsewhere; any thread.
  void OnRootWindowCreated(scoped_refptr<RootWindow> root_window);

 private:
  void CleanupOnUIThread();
  void NotifyExtensionsChanged();

  // RootWindow::Delegate
  CefRefPtr<CefRequestContext> GetRequestContext(RootWindow* root_window) override;
  scoped_refptr<ImageCache> GetImageCache() override;
  void OnTest(RootWindow* root_window, int test_id) override;
  void OnExit(RootWindow* root_window) override;
  void OnRootWindowDestroyed(RootWindow* root_window) override;
  void OnRootWindowActivated(RootWindow* root_window) override;
  void OnBrowserCreated(RootWindow* root_window, CefRefPtr<CefBrowser> browser) override;
  void CreateExtensionWindow(CefRefPtr<CefExtension> extension, const CefRect& source_bounds,
                             CefRefPtr<CefWindow> parent_window,
                             const base::Closure& close_callback, bool with_osr) override;

  const bool quit_when_last_closed_;
  bool context_per_browser_;
  bool context_shared_cache_;
  std::set<scoped_refptr<RootWindow>> root_windows_;
  scoped_refptr<RootWindow> active_window_;
  // Guards active_window_browser_ only, which any thread may read.
  mutable base::Lock browser_lock_;
  CefRefPtr<CefBrowser> active_window_browser_;
  // Made on the first pop-up, gone with the last window.
  std::unique_ptr<TempWindowMac> popup_parent_;
  CefRefPtr<CefRequestContext> shared_context_;
  ExtensionSet extension_set_;
  // The extension each extension window was made for: until its browser
  // exists, it is the only way to know the window shows it.
  std::map<RootWindow*, std::string> extension_window_ids_;
  scoped_refptr<ImageCache> image_cache_;

  RootWindowManager(const RootWindowManager&) = delete;
  RootWindowManager& operator=(const RootWindowManager&) = delete;
};

}  // namespace client
