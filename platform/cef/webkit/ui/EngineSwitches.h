// The browser-process switches the engine has a setting for, applied to
// every web view's settings and to the web context. The switches stay on
// the framework's command line as they are; those without a match in the
// engine are left there unused.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace cef_webkit {

class EngineSwitches {
 public:
  // True when the switch is present, with its value.
  typedef std::function<bool(const std::string& name, std::string* value)> Lookup;

  // The names of the switches that have an engine setting, in table order.
  static std::vector<std::string> Applied();
  static void ApplyToSettings(const Lookup& lookup, WebKitSettings* settings);
  static void ApplyToContext(const Lookup& lookup, WebKitWebContext* context);
  // Over the framework's global command line.
  static Lookup GlobalLookup();
};

}  // namespace cef_webkit
