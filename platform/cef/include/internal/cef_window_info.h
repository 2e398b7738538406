// Where a new browser's view goes.
#pragma once

#include "include/internal/cef_types_browser.h"

struct CefWindowInfo {
  // The view the browser's view is added to, and the browser's own view once
  // it exists.
  CefWindowHandle parent_view = nullptr;
  CefWindowHandle view = nullptr;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int hidden = 0;
  int windowless_rendering_enabled = 0;

  void SetAsChild(CefWindowHandle parent, int x_arg, int y_arg, int width_arg, int height_arg) {
    parent_view = parent;
    x = x_arg;
    y = y_arg;
    width = width_arg;
    height = height_arg;
    hidden = 0;
    windowless_rendering_enabled = 0;
  }
  void SetAsWindowless(CefWindowHandle parent) {
    parent_view = parent;
    windowless_rendering_enabled = 1;
  }
};
