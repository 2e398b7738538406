// A native top-level window holding one browser.
#pragma once

#include <cstddef>

#include "RootWindowConfig.h"
#include "WindowStateInfo.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"

class NSView;
class NSWindow;

namespace client {

class ImageCache;
class RootWindow;

// Deletes a root window on the main thread, whichever thread released it last.
struct DeleteOnMainThread {
  static void Destruct(const RootWindow* window);
};

class RootWindow : public base::RefCountedThreadSafe<RootWindow, DeleteOnMainThread> {
 public:
  // The owner of a root window. All calls come on the main thread.
  class Delegate {
   public:
    virtual CefRefPtr<CefRequestContext> GetRequestContext(RootWindow* root_window) = 0;
    virtual scoped_refptr<ImageCache> GetImageCache() = 0;
    virtual void OnTest(RootWindow* root_window, int test_id) = 0;
    virtual void OnExit(RootWindow* root_window) = 0;
    // Once per window, after both the native window and the browser are gone.
    virtual void OnRootWindowDestroyed(RootWindow* root_window) = 0;
    virtual void OnRootWindowActivated(RootWindow* root_window) = 0;
    virtual void OnBrowserCreated(RootWindow* root_window, CefRefPtr<CefBrowser> browser) = 0;

   protected:
    virtual ~Delegate() {}
  };

  enum ShowMode {
    ShowNormal,
    ShowMinimized,
    ShowMaximized,
    ShowActivated,
  };

  // A new, uninitialised window; views windows do not exist on this platform.
  static scoped_refptr<RootWindow> Create(bool use_views);
  // Main thread. Null when no window shows that browser.
  static scoped_refptr<RootWindow> GetForBrowser(int browser_id);
  // Null when the window is not managed by a root window's delegate.
  static scoped_refptr<RootWindow> GetForNSWindow(NSWindow* window);

  virtual void Init(Delegate* delegate, const RootWindowConfig& config,
                    const CefBrowserSettings& settings) = 0;
  // For a browser the framework creates itself (the developer tools): fills
  // the records of its creation; the native window follows the browser.
  // Windows that host no pop-up browsers leave the records empty.
  virtual void InitAsPopup(Delegate* delegate, bool with_controls, bool with_osr,
                           const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                           CefRefPtr<CefClient>& client, CefBrowserSettings& settings);
  virtual void Show(ShowMode mode) = 0;
  virtual void ToggleFullscreen(bool fullscreen, bool unused) = 0;
  virtual void SetWindowStyle(bool normal_style, bool change_fullscreen) = 0;
  virtual void SetMinimize(bool minimize) = 0;
  virtual void SetSmallClass(bool small_class) = 0;
  virtual void SetWindowSize(int width, int height, bool unused) = 0;
  virtual void Hide() = 0;
  virtual void SetBounds(int x, int y, size_t width, size_t height, bool center) = 0;
  virtual void Close(bool force) = 0;
  virtual void SetDeviceScaleFactor(float device_scale_factor) = 0;
  virtual float GetDeviceScaleFactor() const = 0;
  // Null while the browser does not exist.
  virtual CefRefPtr<CefBrowser> GetBrowser() const = 0;
  virtual NSView* GetWindowHandle() const = 0;
  virtual bool WithWindowlessRendering() const = 0;
  virtual bool WithExtension() const = 0;
  virtual void SetLocalRecordState(bool first, bool second) = 0;
  virtual void EnableConfirmBox(bool enable) = 0;
  virtual void StartAttentionDetection() = 0;
  virtual void MaxRestoreWindow() = 0;
  virtual void QuitApp(bool native_confirm, bool force_close) = 0;
  virtual void EnableWindowResizable(bool resizable) = 0;
  virtual void SetWindowMinSize(int width, int height) = 0;
  virtual void SetCefWindowState(tagCEFWINSTATEINFO state) = 0;

 protected:
  friend struct DeleteOnMainThread;
  friend class base::RefCountedThreadSafe<RootWindow, DeleteOnMainThread>;

  RootWindow();
  virtual ~RootWindow();

  Delegate* delegate_;
};

}  // namespace client
