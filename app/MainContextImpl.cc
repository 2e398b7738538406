/*
 * Reads the command line once into fields and later copies those into the framework's settings
 * structures. The life cycle is strict: construct, Initialize, use the window manager, Shutdown,
 * destroy, with checks guarding the steps. The working directory is the exception to the stored
 * values, as it is asked for on each call.
 */
#include "MainContextImpl.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "ClientSwitches.h"
#include "ConfigParserWrapper.h"
#include "RootWindowManager.h"
#include "easylogging++.h"
#include "include/cef_web_plugin.h"
#include "osr/OsrRendererSettings.h"

namespace client {

namespace {

// Frames per second of the off-screen mode when none is given.
constexpr int kDefaultWindowlessFrameRate = 30;

struct NamedColor {
  const char* name;
  cef_color_t value;
};

// Values are alpha, red, green, blue: 0xFF0000FF is opaque blue.
constexpr NamedColor kColors[] = {
    {"black", 0xFF000000}, {"blue", 0xFF0000FF},  {"green", 0xFF00FF00},
    {"red", 0xFFFF0000},   {"white", 0xFFFFFFFF},
};

// "Red" is lowered to "red" and gives 0xFFFF0000. An unknown name gives 0, which cannot be
// confused with black, since that has alpha 0xFF.
cef_color_t ParseColor(std::string name) {
  // The unsigned parameter matters: tolower is undefined for negative values other than EOF.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& color : kColors) {
    if (name == color.name) return color.value;
  }
  return 0;
}

}  // namespace

MainContextImpl::MainContextImpl(CefRefPtr<CefCommandLine> command_line,
                                 bool terminate_when_all_windows_closed)
    : command_line_(command_line),
      terminate_when_all_windows_closed_(terminate_when_all_windows_closed),
      initialized_(false),
      shutdown_(false),
      background_color_(0),
      browser_background_color_(0),
      windowless_rendering_enabled_(false),
      windowless_frame_rate_(0),
      use_views_(false),
      external_begin_frame_enabled_(false) {
  CHECK(command_line_.get());

  if (command_line_->HasSwitch(switches::kUrl))
    main_url_ = command_line_->GetSwitchValue(switches::kUrl).ToString();
  // A "url" switch with an empty value falls back to the configured page as well.
  if (main_url_.empty()) ConfigParserWrapper::getInst().GetValue("DefaultURL", main_url_);

  bool transparent_painting = false;
  windowless_rendering_enabled_ = command_line_->HasSwitch(switches::kOffScreenRenderingEnabled);
  // The frame rate, transparency and external begin-frame switches are read only in off-screen
  // mode.
  if (windowless_rendering_enabled_) {
    if (command_line_->HasSwitch(switches::kOffScreenFrameRate)) {
      windowless_frame_rate_ =
          atoi(command_line_->GetSwitchValue(switches::kOffScreenFrameRate).ToString().c_str());
    }
    transparent_painting = command_line_->HasSwitch(switches::kTransparentPaintingEnabled);
    external_begin_frame_enabled_ = command_line_->HasSwitch(switches::kExternalBeginFrameEnabled);
  }
  // Also catches text that atoi turns into 0, so "abc" ends as 30 while "60" stays 60.
  if (windowless_frame_rate_ < 1) windowless_frame_rate_ = kDefaultWindowlessFrameRate;

  if (command_line_->HasSwitch(switches::kBackgroundColor)) {
    background_color_ =
        ParseColor(command_line_->GetSwitchValue(switches::kBackgroundColor).ToString());
  }
  // Here 0 means that no colour was chosen or recognised, and it becomes opaque white.
  if (background_color_ == 0 && !use_views_) background_color_ = 0xFFFFFFFF;
  // With transparent painting the browser colour stays 0, and the Populate methods then leave the
  // framework's own colour in place; GetBackgroundColor still reports the chosen one.
  if (!transparent_painting) browser_background_color_ = background_color_;

  const std::string cdm_path = command_line_->GetSwitchValue(switches::kWidevineCdmPath).ToString();
  // The framework wants this before it is initialized, which the constructor guarantees.
  if (!cdm_path.empty()) CefRegisterWidevineCdm(cdm_path, nullptr);
}

MainContextImpl::~MainContextImpl() {
  // A context that was never initialized may go at once; an initialized one must have been through
  // Shutdown.
  CHECK(!initialized_ || shutdown_);
  root_window_manager_.reset();
  command_line_ = nullptr;
}

// If the working directory cannot be had, this is just "console.log".
std::string MainContextImpl::GetConsoleLogPath() { return GetAppWorkingDirectory() + "console.log"; }

// No folder is chosen here; the result is empty whatever the file name.
std::string MainContextImpl::GetDownloadPath(const std::string&) { return std::string(); }

std::string MainContextImpl::GetAppWorkingDirectory() {
  // Paths longer than this are treated as unavailable.
  char buffer[255];
  // The buffer includes the terminating zero, so a path of up to 254 bytes fits.
  if (!getcwd(buffer, sizeof(buffer))) return std::string();
  // The trailing slash lets callers append a file name directly.
  return std::string(buffer) + "/";
}

std::string MainContextImpl::GetMainURL() { return main_url_; }

cef_color_t MainContextImpl::GetBackgroundColor() { return background_color_; }

bool MainContextImpl::UseViews() { return use_views_; }

bool MainContextImpl::UseWindowlessRendering() { return windowless_rendering_enabled_; }

bool MainContextImpl::TouchEventsEnabled() {
  // The value must be exactly "enabled"; the bare switch does not count.
  return command_line_->GetSwitchValue("touch-events").ToString() == "enabled";
}

void MainContextImpl::PopulateSettings(CefSettings* settings) {
  // The external pump is an alternative to the framework's own loop thread, so it is left alone
  // when that thread is in use.
  if (!settings->multi_threaded_message_loop) {
    settings->external_message_pump = command_line_->HasSwitch(switches::kExternalMessagePump);
  }
  // A missing switch gives an empty path, with which the framework keeps its cache in memory.
  settings->cache_path = command_line_->GetSwitchValue(switches::kCachePath);
  if (windowless_rendering_enabled_) settings->windowless_rendering_enabled = true;
  if (browser_background_color_ != 0) settings->background_color = browser_background_color_;
}

void MainContextImpl::PopulateBrowserSettings(CefBrowserSettings* settings) {
  settings->windowless_frame_rate = windowless_frame_rate_;
  if (browser_background_color_ != 0) settings->background_color = browser_background_color_;
}

void MainContextImpl::PopulateOsrSettings(OsrRendererSettings* settings) {
  settings->show_update_rect = command_line_->HasSwitch(switches::kShowUpdateRect);
  settings->external_begin_frame_enabled = external_begin_frame_enabled_;
  settings->frame_rate = windowless_frame_rate_;
  if (browser_background_color_ != 0) settings->background_color = browser_background_color_;
}

RootWindowManager* MainContextImpl::GetRootWindowManager() {
  // The manager exists only between Initialize and Shutdown.
  CHECK(InValidState());
  return root_window_manager_.get();
}

bool MainContextImpl::Initialize(const CefMainArgs& args, const CefSettings& settings,
                                 CefRefPtr<CefApp> application, void* windows_sandbox_info) {
  CHECK(!initialized_);
  CHECK(!shutdown_);
  // Hooks that run inside this call come before the window manager exists. On failure initialized_
  // stays false, so the context can be destroyed without Shutdown.
  if (!CefInitialize(args, settings, application, windows_sandbox_info)) return false;
  root_window_manager_.reset(new RootWindowManager(terminate_when_all_windows_closed_));
  initialized_ = true;
  return true;
}

void MainContextImpl::Shutdown() {
  CHECK(initialized_);
  CHECK(!shutdown_);
  // The windows go first, because references to browsers must be released before the framework
  // shuts down.
  root_window_manager_.reset();
  CefShutdown();
  // Satisfies the destructor's check and makes a second Shutdown or Initialize fail its own.
  shutdown_ = true;
}

}  // namespace client
