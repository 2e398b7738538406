// The framework's own trace events while tracing runs, kept in memory until
// tracing ends. Any thread.
#pragma once

#include <string>

namespace cef_framework {

class TraceRecorder {
 public:
  // False when tracing already runs.
  static bool Begin();
  static bool IsTracing();
  // An instant event; nothing while tracing is off.
  static void Instant(const char* category, const std::string& name);
  // Stops tracing; `json` gets the events since Begin in the Trace Event
  // JSON format. False when tracing was off.
  static bool End(std::string* json);
};

}  // namespace cef_framework
