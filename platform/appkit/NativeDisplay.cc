#include "NativeDisplay.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "MainRunLoop.h"
#include "PlatformLog.h"

namespace platform {

namespace {
enum class State { kUntried, kOpen, kFailed };
State g_state = State::kUntried;

constexpr int kRetries = 5;
constexpr gulong kRetryPauseUs = 100 * 1000;

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}
// Nobody to read the screen out to: GTK's accessibility bridge, which keeps
// its bus names until exit, stays off. Set while the program loads, since
// changing the environment races with the font threads GTK starts later.
[[maybe_unused]] const bool g_no_bridge = IsUnattended() && g_setenv("NO_AT_BRIDGE", "1", FALSE);

}  // namespace

bool OpenNativeDisplay() {
  if (g_state == State::kUntried) {
    if (!MainRunLoop::IsMainThread()) {
      LogPlatformError("AppKit", "the display is opened on the main thread only");
      return false;
    }
    bool open = gtk_init_check(nullptr, nullptr);
    // A display that is there but busy (its queue of new clients full)
    // answers a moment later.
    for (int attempt = 0; !open && attempt < kRetries && DisplayNamed(); ++attempt) {
      g_usleep(kRetryPauseUs);
      open = gdk_display_open(gdk_get_display_arg_name()) != nullptr;
    }
    g_state = open ? State::kOpen : State::kFailed;
  }
  return g_state == State::kOpen;
}

bool NativeDisplayIsOpen() { return g_state == State::kOpen; }

bool IsUnattended() {
  static const bool unattended = [] {
    const char* value = std::getenv("PLATFORM_UNATTENDED");
    return value != nullptr && std::string(value) == "1";
  }();
  return unattended;
}

}  // namespace platform
