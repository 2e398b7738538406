// The main program's context: start page, colours, off-screen options and
// the root window manager, read from the command line and the configuration.
#pragma once

#include <memory>

#include "MainContext.h"
#include "include/cef_command_line.h"

namespace client {

class MainContextImpl : public MainContext {
 public:
  MainContextImpl(CefRefPtr<CefCommandLine> command_line, bool terminate_when_all_windows_closed);

  std::string GetConsoleLogPath() override;
  std::string GetDownloadPath(const std::string& file_name) override;
  std::string GetAppWorkingDirectory() override;
  std::string GetMainURL() override;
  cef_color_t GetBackgroundColor() override;
  bool UseViews() override;
  bool UseWindowlessRendering() override;
  bool TouchEventsEnabled() override;
  void PopulateSettings(CefSettings* settings) override;
  void PopulateBrowserSettings(CefBrowserSettings* settings) override;
  void PopulateOsrSettings(OsrRendererSettings* settings) override;
  RootWindowManager* GetRootWindowManager() override;

  // Initialises the framework and creates the root window manager.
  bool Initialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                  void* windows_sandbox_info);
  // Deletes the root window manager and shuts the framework down.
  void Shutdown();

  ~MainContextImpl() override;

 private:
  bool InValidState() const { return initialized_ && !shutdown_; }

  CefRefPtr<CefCommandLine> command_line_;
  const bool terminate_when_all_windows_closed_;
  bool initialized_;
  bool shutdown_;
  std::string main_url_;
  cef_color_t background_color_;
  cef_color_t browser_background_color_;
  bool windowless_rendering_enabled_;
  int windowless_frame_rate_;
  bool use_views_;
  std::unique_ptr<RootWindowManager> root_window_manager_;
  bool external_begin_frame_enabled_;
};

}  // namespace client
