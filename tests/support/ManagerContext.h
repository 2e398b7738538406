// A main context whose only part is a window manager of its own: no paths,
// a blank start page and every option off. While it lives it is the
// program's context.
#pragma once

#include <string>

#include "MainContext.h"
#include "RootWindowManager.h"

namespace test_support {

class ManagerContext : public client::MainContext {
 public:
  explicit ManagerContext(bool quit_when_last_closed) : manager_(quit_when_last_closed) {}

  std::string GetConsoleLogPath() override { return "/tmp/console.log"; }
  std::string GetDownloadPath(const std::string&) override { return ""; }
  std::string GetAppWorkingDirectory() override { return ""; }
  std::string GetMainURL() override { return "about:blank"; }
  cef_color_t GetBackgroundColor() override { return 0; }
  bool UseViews() override { return false; }
  bool UseWindowlessRendering() override { return false; }
  bool TouchEventsEnabled() override { return false; }
  void PopulateSettings(CefSettings*) override {}
  void PopulateBrowserSettings(CefBrowserSettings*) override {}
  void PopulateOsrSettings(client::OsrRendererSettings*) override {}
  client::RootWindowManager* GetRootWindowManager() override { return &manager_; }

 private:
  client::RootWindowManager manager_;
};

}  // namespace test_support
