#include "RootWindowMac.h"

#include "MainMessageLoop.h"

namespace client {

RootWindowMac::RootWindowMac() : initialized_(false), window_destroyed_(false) {}

RootWindowMac::~RootWindowMac() {}

void RootWindowMac::Init(Delegate* delegate, const RootWindowConfig& config,
                         const CefBrowserSettings&) {
  delegate_ = delegate;
  config_ = config;
  initialized_ = true;
}

// The native window does not exist yet, so the window operations have
// nothing to act on.
void RootWindowMac::Show(ShowMode) {}
void RootWindowMac::ToggleFullscreen(bool, bool) {}
void RootWindowMac::SetWindowStyle(bool, bool) {}
void RootWindowMac::SetMinimize(bool) {}
void RootWindowMac::SetSmallClass(bool) {}
void RootWindowMac::SetWindowSize(int, int, bool) {}
void RootWindowMac::Hide() {}
void RootWindowMac::SetBounds(int, int, size_t, size_t, bool) {}

void RootWindowMac::Close(bool) {
  REQUIRE_MAIN_THREAD();
  if (window_destroyed_) return;
  window_destroyed_ = true;
  // The window has no browser yet, so it is gone as soon as it closes.
  delegate_->OnRootWindowDestroyed(this);
}

void RootWindowMac::SetDeviceScaleFactor(float) {}
float RootWindowMac::GetDeviceScaleFactor() const { return 1.0f; }
CefRefPtr<CefBrowser> RootWindowMac::GetBrowser() const { return nullptr; }
NSView* RootWindowMac::GetWindowHandle() const { return nullptr; }
bool RootWindowMac::WithWindowlessRendering() const { return config_.with_osr; }
bool RootWindowMac::WithExtension() const { return config_.with_extension; }
void RootWindowMac::SetLocalRecordState(bool, bool) {}
void RootWindowMac::EnableConfirmBox(bool) {}
void RootWindowMac::StartAttentionDetection() {}
void RootWindowMac::MaxRestoreWindow() {}
void RootWindowMac::QuitApp(bool, bool) {}
void RootWindowMac::EnableWindowResizable(bool) {}
void RootWindowMac::SetWindowMinSize(int, int) {}
void RootWindowMac::SetCefWindowState(tagCEFWINSTATEINFO) {}

}  // namespace client
