// Options of the off-screen renderer.
#pragma once

#include "include/internal/cef_types.h"

namespace client {

struct OsrRendererSettings {
  OsrRendererSettings()
      : show_update_rect(false),
        background_color(0),
        shared_texture_enabled(false),
        external_begin_frame_enabled(false),
        begin_frame_rate(0) {}

  bool show_update_rect;
  cef_color_t background_color;
  bool shared_texture_enabled;
  bool external_begin_frame_enabled;
  int begin_frame_rate;
};

}  // namespace client
