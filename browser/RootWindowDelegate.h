// The window delegate of a root window's NSWindow and the target of its
// toolbar. It decides whether the window may close (the classroom's close
// handshake), keeps the window's key and miniaturised states and the size of
// the last user resize, and keeps user resizes within the root window's
// limits.
#pragma once

#include "AppKit/NSWindowDelegate.h"
#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

class NSNotification;
class NSWindow;

namespace client {
class RootWindowMac;
}

class RootWindowDelegate : public NSObject, public NSWindowDelegate {
 public:
  RootWindowDelegate() = default;

  // Installs itself as the window's delegate. It lives until the window has
  // closed, then releases itself.
  RootWindowDelegate* initWithWindow_andRootWindow(NSWindow* window,
                                                   client::RootWindowMac* root_window);

  client::RootWindowMac* root_window() const { return root_window_; }
  BOOL force_close() const { return force_close_; }
  void setForce_close(BOOL flag) { force_close_ = flag; }
  BOOL need_confirm() const { return need_confirm_; }
  void setNeed_confirm(BOOL flag) { need_confirm_ = flag; }
  BOOL want_quit_app() const { return want_quit_app_; }
  void setWant_quit_app(BOOL flag) { want_quit_app_ = flag; }
  BOOL isMinimize() const { return isMinimize_; }
  BOOL isActivate() const { return isActivate_; }
  CGSize window_size() const { return window_size_; }

  // Toolbar actions.
  void goBack(id sender);
  void goForward(id sender);
  void reload(id sender);
  void goHome(id sender);
  void takeURLStringValueFrom(id sender);

  // NSWindowDelegate
  BOOL windowShouldClose(NSWindow* window) override;
  NSSize windowWillResize_toSize(NSWindow* window, NSSize frame_size) override;
  void windowDidBecomeKey(NSNotification* notification) override;
  void windowDidResignKey(NSNotification* notification) override;
  void windowDidMiniaturize(NSNotification* notification) override;
  void windowDidDeminiaturize(NSNotification* notification) override;

  void applicationDidHide(NSNotification* notification);
  void applicationDidUnhide(NSNotification* notification);

  // Runs on the main thread once the window has closed.
  void cleanup(NSWindow* window);

 private:
  ~RootWindowDelegate() override;

  // What windowShouldClose decides before the window may close.
  enum class CloseStep { kClose, kSkipHandshake, kKeepOpen, kAskUser };
  CloseStep AskEngineHost();
  bool AddressSkipsHandshake() const;
  bool UserConfirmsClose();
  bool AskBrowserToClose();
  BOOL CloseNow(NSWindow* window);
  // First step of the navigation buttons: the user leaves class mode.
  void LeaveClassMode();

  NSWindow* window_ = nullptr;
  client::RootWindowMac* root_window_ = nullptr;
  bool force_close_ = false;
  bool need_confirm_ = true;
  bool isMinimize_ = false;
  bool isActivate_ = true;
  CGSize window_size_{};
  bool want_quit_app_ = false;
};
