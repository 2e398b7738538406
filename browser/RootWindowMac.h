// The native root window: an NSWindow with the product's title, an optional
// toolbar strip and the browser view below it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "AddressPipe.h"
#include "BrowserWindow.h"
#include "Foundation/NSGeometry.h"
#include "RootWindow.h"

class MyNSButton;
class NSTextField;
class NSView;
class NSWindow;
class RootWindowDelegate;

namespace client {

class RootWindowMac : public RootWindow, public BrowserWindow::Delegate {
 public:
  // Height of the toolbar strip above the browser.
  static constexpr int kToolbarHeight = 32;

  RootWindowMac();

  // RootWindow
  void Init(RootWindow::Delegate* delegate, const RootWindowConfig& config,
            const CefBrowserSettings& settings) override;
  void Show(ShowMode mode) override;
  void ToggleFullscreen(bool fullscreen, bool unused) override;
  void SetWindowStyle(bool normal_style, bool change_fullscreen) override;
  void SetMinimize(bool minimize) override;
  void SetSmallClass(bool small_class) override;
  void SetWindowSize(int width, int height, bool unused) override;
  void Hide() override;
  void SetBounds(int x, int y, size_t width, size_t height, bool center) override;
  void Close(bool force) override;
  void SetDeviceScaleFactor(float device_scale_factor) override;
  float GetDeviceScaleFactor() const override;
  CefRefPtr<CefBrowser> GetBrowser() const override;
  NSView* GetWindowHandle() const override;
  bool WithWindowlessRendering() const override;
  bool WithExtension() const override;
  void InitAsPopup(RootWindow::Delegate* delegate, bool with_controls, bool with_osr,
                   const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                   CefRefPtr<CefClient>& client, CefBrowserSettings& settings) override;
  void SetLocalRecordState(bool first, bool second) override;
  void EnableConfirmBox(bool enable) override;
  void StartAttentionDetection() override;
  void MaxRestoreWindow() override;
  void QuitApp(bool native_confirm, bool force_close) override;
  void EnableWindowResizable(bool resizable) override;
  void SetWindowMinSize(int width, int height) override;
  void SetCefWindowState(tagCEFWINSTATEINFO state) override;

  // BrowserWindow::Delegate
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserWindowDestroyed() override;
  void OnSetAddress(const std::string& url) override;
  void OnSetTitle(const std::string& title) override;
  void OnSetFullscreen(bool fullscreen) override;
  void OnAutoResize(const CefSize& new_size) override;
  void OnSetLoadingState(bool isLoading, bool canGoBack, bool canGoForward) override;
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) override;
  void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool user_gesture,
                      bool is_redirect) override;

  // What the window delegate reads and changes; main thread.
  NSWindow* window() const { return window_; }
  BrowserWindow* browser_window() const { return browser_window_.get(); }
  RootWindow::Delegate* owner() const { return delegate_; }
  std::string current_url() const;
  NSView* load_anim_view() const { return load_anim_view_; }
  bool with_controls() const { return with_controls_; }
  bool frameless() const { return frameless_; }
  bool normal_style() const { return normal_style_; }
  int min_width() const { return min_width_; }
  int min_height() const { return min_height_; }
  int max_width() const { return max_width_; }
  int max_height() const { return max_height_; }
  // The window delegate's clean-up once the native window has closed.
  // The native window is closing now; OnNativeWindowClosed follows later.
  void OnNativeWindowClosing() { window_closing_ = true; }
  void OnNativeWindowClosed();

 private:
  ~RootWindowMac() override;

  void CreateBrowserWindow(const std::string& startup_url);
  void CreateRootWindow(const CefBrowserSettings& settings, bool initially_hidden);
  void CreateToolbar(NSView* content_view, int content_height);
  RootWindowDelegate* window_delegate() const;
  // The visible area of the window's screen, or of the main screen.
  NSRect VisibleFrame() const;
  // Shows or hides the title bar and its buttons (normal or class style).
  void ApplyTitleBarStyle(bool normal);
  void SendFullscreenEvent(bool fullscreen);
  // The load animation (RootWindowMacLoadAnim.cc).
  void StartLoadAnimTimer(const std::string& request_url);
  void MakeLoadAnimView();
  void StopLoadAnim();

  bool with_controls_;
  bool with_osr_;
  bool with_extension_;
  bool is_popup_;
  CefRect start_rect_;
  std::unique_ptr<BrowserWindow> browser_window_;
  bool initialized_;
  NSWindow* window_;
  MyNSButton* back_button_;
  MyNSButton* forward_button_;
  MyNSButton* reload_button_;
  MyNSButton* home_button_;
  NSTextField* url_textfield_;
  NSView* load_anim_view_;
  bool window_destroyed_;
  bool window_closing_ = false;
  bool browser_destroyed_;
  bool normal_style_;
  bool small_class_;
  bool frameless_;
  // The current address, shared with the address-pipe writer.
  scoped_refptr<AddressPipeRecord> pipe_record_;
  int32_t min_width_;
  int32_t min_height_;
  int32_t max_width_;
  int32_t max_height_;

  DISALLOW_COPY_AND_ASSIGN(RootWindowMac);
};

}  // namespace client
