// Owner and registry of every root window; quits the main loop when the last
// one is gone.
#pragma once

#include <set>

#include "RootWindow.h"

namespace client {

class RootWindowManager : public RootWindow::Delegate {
 public:
  explicit RootWindowManager(bool terminate_when_all_windows_closed);
  ~RootWindowManager() override;

  scoped_refptr<RootWindow> CreateRootWindow(const RootWindowConfig& config);

  // Any thread; the closing happens on the main thread.
  void CloseAllWindows(bool force);

  bool context_per_browser() const { return context_per_browser_; }

 private:
  void OnRootWindowCreated(scoped_refptr<RootWindow> root_window);
  void CleanupOnUIThread();

  // RootWindow::Delegate
  void OnRootWindowDestroyed(RootWindow* root_window) override;
  void OnRootWindowActivated(RootWindow* root_window) override;

  const bool quit_when_last_closed_;
  bool context_per_browser_;
  bool context_shared_cache_;
  std::set<scoped_refptr<RootWindow>> root_windows_;
  scoped_refptr<RootWindow> active_window_;

  RootWindowManager(const RootWindowManager&) = delete;
  RootWindowManager& operator=(const RootWindowManager&) = delete;
};

}  // namespace client
