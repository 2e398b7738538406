// The native root window.
#pragma once

#include "RootWindow.h"

namespace client {

class RootWindowMac : public RootWindow {
 public:
  RootWindowMac();

  void Init(Delegate* delegate, const RootWindowConfig& config,
            const CefBrowserSettings& settings) override;
  void Close(bool force) override;
  bool WithExtension() const override;

 private:
  ~RootWindowMac() override;

  RootWindowConfig config_;
  bool initialized_;
  bool window_destroyed_;
};

}  // namespace client
