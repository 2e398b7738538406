// The hidden window whose content view parents pop-up browsers until their
// own window exists. One at a time.
#pragma once

class NSView;
class NSWindow;

namespace client {

class TempWindowMac {
 public:
  TempWindowMac();
  ~TempWindowMac();

  // The live instance's content view; null when there is none.
  static NSView* GetWindowHandle();

 private:
  NSWindow* window_;

  TempWindowMac(const TempWindowMac&) = delete;
  TempWindowMac& operator=(const TempWindowMac&) = delete;
};

}  // namespace client
