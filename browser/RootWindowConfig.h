// Creation options of a root window.
#pragma once

#include <string>

#include "include/base/cef_callback.h"
#include "include/internal/cef_types.h"
#include "include/views/cef_window.h"

namespace client {

struct RootWindowConfig {
  RootWindowConfig();

  bool with_controls;
  bool with_osr;
  // An extension window never gets OnExtensionsChanged.
  bool with_extension;
  bool initially_hidden;
  // Position and content size; a width or height below 1 means the default.
  CefRect bounds;
  // Carried for extension windows; the native window does not read it.
  CefRect source_bounds;
  // Carried for extension windows; the native window does not read it.
  CefRefPtr<CefWindow> parent_window;
  // Carried for extension windows; the native window does not run it.
  base::Closure close_callback;
  std::string url;
};

}  // namespace client
