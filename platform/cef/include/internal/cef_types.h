// Plain types and records shared by the framework calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/internal/cef_string.h"

typedef int64_t int64;
typedef uint64_t uint64;

// 32-bit ARGB.
typedef uint32_t cef_color_t;

typedef enum {
  LOGSEVERITY_DEFAULT = 0,  // INFO
  LOGSEVERITY_VERBOSE,
  LOGSEVERITY_DEBUG = LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_FATAL,  // logged like ERROR; the process goes on
  LOGSEVERITY_DISABLE = 99,
} cef_log_severity_t;

// The framework's named threads. The FILE variants and the process launcher
// share one FILE thread here; TID_RENDERER only exists in renderer processes.
typedef enum {
  TID_UI,
  TID_FILE_BACKGROUND,
  TID_FILE = TID_FILE_BACKGROUND,
  TID_FILE_USER_VISIBLE,
  TID_FILE_USER_BLOCKING,
  TID_PROCESS_LAUNCHER,
  TID_IO,
  TID_RENDERER,
} cef_thread_id_t;
typedef cef_thread_id_t CefThreadId;

typedef enum {
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
} cef_value_type_t;

struct CefMainArgs {
  CefMainArgs() : argc(0), argv(nullptr) {}
  CefMainArgs(int argc_arg, char** argv_arg) : argc(argc_arg), argv(argv_arg) {}

  int argc;
  char** argv;
};

// Framework-wide settings for CefInitialize; zero or empty unless set.
struct CefSettings {
  size_t size = sizeof(CefSettings);
  int no_sandbox = 0;
  CefString browser_subprocess_path;
  int multi_threaded_message_loop = 0;
  int external_message_pump = 0;
  int windowless_rendering_enabled = 0;
  int command_line_args_disabled = 0;
  CefString cache_path;
  CefString user_data_path;
  int persist_session_cookies = 0;
  CefString user_agent;
  CefString locale;
  CefString log_file;
  cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
  int remote_debugging_port = 0;
  cef_color_t background_color = 0;
  CefString accept_language_list;
};

struct CefBrowserSettings {
  size_t size = sizeof(CefBrowserSettings);
  int windowless_frame_rate = 0;
  cef_color_t background_color = 0;
};

struct CefRect {
  CefRect() = default;
  CefRect(int x_arg, int y_arg, int width_arg, int height_arg)
      : x(x_arg), y(y_arg), width(width_arg), height(height_arg) {}

  bool IsEmpty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const CefRect& a, const CefRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
  friend bool operator!=(const CefRect& a, const CefRect& b) { return !(a == b); }

  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct CefSize {
  CefSize() = default;
  CefSize(int width_arg, int height_arg) : width(width_arg), height(height_arg) {}

  friend bool operator==(const CefSize& a, const CefSize& b) {
    return a.width == b.width && a.height == b.height;
  }
  friend bool operator!=(const CefSize& a, const CefSize& b) { return !(a == b); }

  int width = 0;
  int height = 0;
};

struct CefPoint {
  CefPoint() = default;
  CefPoint(int x_arg, int y_arg) : x(x_arg), y(y_arg) {}

  bool IsEmpty() const { return x == 0 && y == 0; }

  int x = 0;
  int y = 0;
};

// A part of the page that drags the window (draggable) or stays clickable.
struct CefDraggableRegion {
  CefDraggableRegion() = default;
  CefDraggableRegion(const CefRect& bounds_arg, bool draggable_arg)
      : bounds(bounds_arg), draggable(draggable_arg ? 1 : 0) {}

  CefRect bounds;
  int draggable = 0;
};

// A browser feature that may follow its default or be switched on or off.
typedef enum {
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
} cef_state_t;
