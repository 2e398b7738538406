// What the browser process side keeps from CefInitialize.
#pragma once

#include <mutex>
#include <string>

#include "include/cef_browser_process_handler.h"

namespace cef_framework {

struct BrowserProcessConfig {
  std::string subprocess_path;
  std::string log_file;
  int log_severity = 0;
  std::string user_agent;
  std::string accept_language;
  CefRefPtr<CefBrowserProcessHandler> handler;

  // Any thread; copies.
  static BrowserProcessConfig Get();
  static void Set(const BrowserProcessConfig& config);
  static void Clear();
};

}  // namespace cef_framework
