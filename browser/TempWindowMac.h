// The hidden window that parents a pop-up browser from its creation until
// its own root window exists. One per program, owned by the window manager.
#pragma once

class NSView;
class NSWindow;

namespace client {

class TempWindowMac {
 public:
  // Main thread; at most one at a time.
  TempWindowMac();
  ~TempWindowMac();

  // Main thread. The hidden window's content view; null without one.
  static NSView* GetWindowHandle();

 private:
  NSWindow* window_;

  TempWindowMac(const TempWindowMac&) = delete;
  TempWindowMac& operator=(const TempWindowMac&) = delete;
};

}  // namespace client
