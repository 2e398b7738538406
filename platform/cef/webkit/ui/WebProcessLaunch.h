// What every web process of the engine starts with: the extension folder and
// its initialisation data (the framework library, the helper program whose
// bundle the renderer side belongs to, the renderer command line after the
// application's launch hook, the extra information for its render thread).
// UI thread.
#pragma once

#include <string>

#include "include/cef_browser_process_handler.h"

namespace cef_webkit {

class WebProcessLaunch {
 public:
  struct Config {
    std::string subprocess_path;
    std::string log_file;
    int log_severity = 0;
    CefRefPtr<CefBrowserProcessHandler> handler;
  };

  // Connects to the engine context's initialize-web-extensions.
  static void Start(const Config& config);
  static void Stop();

  // For tests: a module building the renderer application in place of the
  // program's own ("" for the program's). Any thread.
  static void SetRendererModule(const std::string& path);

  // The helper program as the renderer's command line names it.
  static std::string HelperPath();
};

}  // namespace cef_webkit
