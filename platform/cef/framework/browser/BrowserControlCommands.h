// The control socket's page commands ("eval", "console", "focus") and the
// browser part of "windows", served by the browser process.
#pragma once

namespace cef_framework {

class BrowserControlCommands {
 public:
  // Any thread; the commands run on the main thread.
  static void Register();
  static void Unregister();
};

}  // namespace cef_framework
