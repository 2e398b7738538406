// The window-state record the engine hands to SetCefWindowState.
#pragma once

#include <cstdint>

// A pair of sizes applies only when both are above 0.
struct tagCEFWINSTATEINFO {
  int32_t width = 0;
  int32_t height = 0;
  int32_t min_width = 0;
  int32_t min_height = 0;
  bool fixed_size = false;
  bool reserved = false;
  bool show_minimize_button = false;
  bool show_zoom_button = false;
};
