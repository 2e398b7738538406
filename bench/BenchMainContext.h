// The main context of a benchmark that makes browser windows: files under
// its own home, no window manager, windowed or off-screen as it asks.
#pragma once

#include <string>

#include "MainContext.h"

namespace bench_support {

class BenchMainContext : public client::MainContext {
 public:
  BenchMainContext(const std::string& home, bool windowless)
      : home_(home), windowless_(windowless) {}
  std::string GetConsoleLogPath() override { return home_ + "/console.log"; }
  std::string GetDownloadPath(const std::string& name) override { return home_ + "/" + name; }
  std::string GetAppWorkingDirectory() override { return home_; }
  std::string GetMainURL() override { return "about:blank"; }
  cef_color_t GetBackgroundColor() override { return 0; }
  bool UseViews() override { return false; }
  bool UseWindowlessRendering() override { return windowless_; }
  bool TouchEventsEnabled() override { return false; }
  void PopulateSettings(CefSettings*) override {}
  void PopulateBrowserSettings(CefBrowserSettings*) override {}
  void PopulateOsrSettings(client::OsrRendererSettings*) override {}
  client::RootWindowManager* GetRootWindowManager() override { return nullptr; }

 private:
  const std::string home_;
  const bool windowless_;
};

}  // namespace bench_support
