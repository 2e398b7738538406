// The window runner on AppKit windows: the window is the one that holds the
// browser's view.
#pragma once

#include "WindowTestRunner.h"

namespace client {
namespace window_test {

class WindowTestRunnerMac : public WindowTestRunner {
 public:
  WindowTestRunnerMac() {}

  void SetPos(CefRefPtr<CefBrowser> browser, int x, int y, int width, int height) override;
  void Minimize(CefRefPtr<CefBrowser> browser) override;
  void Maximize(CefRefPtr<CefBrowser> browser) override;
  void Restore(CefRefPtr<CefBrowser> browser) override;
};

}  // namespace window_test
}  // namespace client
