// The native root window.
#pragma once

#include "RootWindow.h"

namespace client {

class RootWindowMac : public RootWindow {
 public:
  RootWindowMac();

  void Init(Delegate* delegate, const RootWindowConfig& config,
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
  void SetLocalRecordState(bool first, bool second) override;
  void EnableConfirmBox(bool enable) override;
  void StartAttentionDetection() override;
  void MaxRestoreWindow() override;
  void QuitApp(bool native_confirm, bool force_close) override;
  void EnableWindowResizable(bool resizable) override;
  void SetWindowMinSize(int width, int height) override;
  void SetCefWindowState(tagCEFWINSTATEINFO state) override;

 private:
  ~RootWindowMac() override;

  RootWindowConfig config_;
  bool initialized_;
  bool window_destroyed_;
};

}  // namespace client
