// The framework's log file. Lines: "[MMDD/HHMMSS.mmm:SEVERITY:file(line)] text".
// While no file is open, errors go to stderr and the rest is dropped.
#pragma once

#include <string>

#include "include/internal/cef_types.h"

namespace cef_framework {

class FrameworkLog {
 public:
  // Appends to `path`. Messages below `min_severity` are dropped.
  static bool Open(const std::string& path, cef_log_severity_t min_severity);
  static void Close();
  // Any thread.
  static void Write(cef_log_severity_t severity, const char* file, int line,
                    const std::string& text);

 private:
  static std::string FormatLine(cef_log_severity_t severity, const char* file, int line,
                                const std::string& text);
};

}  // namespace cef_framework
