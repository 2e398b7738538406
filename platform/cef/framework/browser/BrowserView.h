// The view a windowed browser puts into its parent view. It watches the
// window it lies in: when that window closes, or goes away with the view
// still in it, `on_window_gone` runs (later, on the UI thread).
#pragma once

#include <functional>

#include "AppKit/NSView.h"

class NSNotification;

namespace cef_framework {

class BrowserView : public NSView {
 public:
  // Main thread. Added to `parent` (retained by it); the caller keeps the
  // reference `new` gave and calls Detach before releasing it.
  static BrowserView* Create(NSView* parent, NSRect frame, std::function<void()> on_window_gone);

  // Stops watching and leaves the parent view; no callback after this.
  void Detach();

  void viewDidMoveToWindow() override;
  // NSWindowWillCloseNotification of the watched window.
  void windowWillClose(NSNotification* notification);

 private:
  BrowserView() = default;
  ~BrowserView() override;

  void Watch(NSWindow* window);
  void ReportGone();

  std::function<void()> on_window_gone_;
  NSWindow* watched_ = nullptr;
  bool reported_ = false;
};

}  // namespace cef_framework
