// What a test of the off-screen view needs around it: a message loop on the
// test's own thread and a window delegate that hears nothing.
#pragma once

#include <string>
#include <vector>

#include "BrowserWindow.h"
#include "MainMessageLoop.h"

namespace osr_test {

// The test's own thread is the main thread; nothing is posted.
class ThisThreadLoop : public client::MainMessageLoop {
 public:
  int Run() override { return 0; }
  void Quit() override {}
  void PostTask(CefRefPtr<CefTask>) override {}
  bool RunsTasksOnCurrentThread() const override { return true; }
};

class NullWindowDelegate : public client::BrowserWindow::Delegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowser>) override {}
  void OnBrowserWindowDestroyed() override {}
  void OnSetAddress(const std::string&) override {}
  void OnSetTitle(const std::string&) override {}
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  void OnSetLoadingState(bool, bool, bool) override {}
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {}
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {}
};

}  // namespace osr_test
