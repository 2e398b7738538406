/*
 * Keeps one tiny native window that is never ordered onto the screen, and lends out its content
 * view through a global pointer set in the constructor and cleared in the destructor.
 */
#include "TempWindowMac.h"

#include "AppKit/NSWindow.h"
#include "MainMessageLoop.h"
#include "easylogging++.h"

namespace client {

namespace {

TempWindowMac* g_temp_window = nullptr;

}  // namespace

TempWindowMac::TempWindowMac() : window_(nullptr) {
  REQUIRE_MAIN_THREAD();
  CHECK(!g_temp_window);
  g_temp_window = this;
  window_ = new NSWindow;
  window_->initWithContentRect_styleMask_backing_defer(
      NSMakeRect(0, 0, 1, 1), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable,
      NSBackingStoreBuffered, NO);
  // Otherwise close would already release the window, and the destructor's own release would be
  // one too many.
  window_->setReleasedWhenClosed(NO);
}

TempWindowMac::~TempWindowMac() {
  REQUIRE_MAIN_THREAD();
  g_temp_window = nullptr;
  window_->close();
  window_->release();
}

NSView* TempWindowMac::GetWindowHandle() {
  return g_temp_window ? g_temp_window->window_->contentView() : nullptr;
}

}  // namespace client
