// Creation options of a root window.
#pragma once

#include <string>

#include "include/internal/cef_types.h"

namespace client {

struct RootWindowConfig {
  RootWindowConfig();

  bool with_controls;
  bool with_osr;
  bool with_extension;
  bool initially_hidden;
  CefRect bounds;
  CefRect source_bounds;
  std::string url;
};

}  // namespace client
