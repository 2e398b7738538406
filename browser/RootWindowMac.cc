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

void RootWindowMac::Close(bool) {
  REQUIRE_MAIN_THREAD();
  if (window_destroyed_) return;
  window_destroyed_ = true;
  // The window has no browser yet, so it is gone as soon as it closes.
  delegate_->OnRootWindowDestroyed(this);
}

bool RootWindowMac::WithExtension() const { return config_.with_extension; }

}  // namespace client
