// The control socket's page commands ("eval", "console", "focus") and the
// browser part of "windows", served by the program's browsers.
#pragma once

namespace cef_webkit {

class BrowserControl {
 public:
  // Any thread; the commands run on the main thread.
  static void Register();
  static void Unregister();
};

}  // namespace cef_webkit
