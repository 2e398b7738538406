#include "TempWindowMac.h"

#include "AppKit/NSWindow.h"
#include "easylogging++.h"

namespace client {

namespace {
TempWindowMac* g_temp_window = nullptr;
}  // namespace

TempWindowMac::TempWindowMac() : window_(nullptr) {
  g_temp_window = this;
  // Never ordered on screen: it only holds pop-up browsers' views.
  window_ =
      (new NSWindow)
          ->initWithContentRect_styleMask_backing_defer(
              NSMakeRect(0, 0, 1, 1), NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
  CHECK(window_);
}

TempWindowMac::~TempWindowMac() {
  g_temp_window = nullptr;
  // Closing releases it (released when closed, as made).
  if (window_) window_->close();
}

NSView* TempWindowMac::GetWindowHandle() {
  return g_temp_window && g_temp_window->window_ ? g_temp_window->window_->contentView() : nullptr;
}

}  // namespace client
