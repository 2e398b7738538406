// Options of the off-screen renderer, copied whole; the main context fills
// them before the view is built.
#pragma once

#include "include/internal/cef_types.h"

namespace client {

struct OsrRendererSettings {
  OsrRendererSettings()
      : show_update_rect(false),
        background_color(0xFFFFFFFF),
        external_begin_frame_enabled(false),
        frame_rate(0) {}

  // Outline the last update rectangle.
  bool show_update_rect;
  // ARGB; an alpha of 0 makes the renderer transparent.
  cef_color_t background_color;
  bool external_begin_frame_enabled;
  int frame_rate;
};

}  // namespace client
