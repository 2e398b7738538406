#include "NativeDisplay.h"

#include <gtk/gtk.h>

#include "MainRunLoop.h"
#include "PlatformLog.h"

namespace platform {

namespace {
enum class State { kUntried, kOpen, kFailed };
State g_state = State::kUntried;
}  // namespace

bool OpenNativeDisplay() {
  if (g_state == State::kUntried) {
    if (!MainRunLoop::IsMainThread()) {
      LogPlatformError("AppKit", "the display is opened on the main thread only");
      return false;
    }
    g_state = gtk_init_check(nullptr, nullptr) ? State::kOpen : State::kFailed;
  }
  return g_state == State::kOpen;
}

bool NativeDisplayIsOpen() { return g_state == State::kOpen; }

}  // namespace platform
