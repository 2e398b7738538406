// The framework's own pages under "chrome:": the WebRTC internals page.
// Their addresses always carry a path, "chrome://webrtc-internals/" for
// "chrome://webrtc-internals", as clients compare them whole.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace cef_webkit {

class ChromePages {
 public:
  static std::string Canonical(const std::string& url);
  // UI thread; once per engine context.
  static void Register(WebKitWebContext* web_context);
};

}  // namespace cef_webkit
