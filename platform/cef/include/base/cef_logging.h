// The framework's own log file (CefSettings::log_file). Lines look like
// "[MMDD/HHMMSS.mmm:INFO:file.cc(12)] text". Without a log file, errors go to
// stderr and everything else is dropped.
#pragma once

#include <string>

#include "include/internal/cef_types.h"

namespace cef_log {

// Any thread. `file` may be a full path; only its last component is written.
void Write(cef_log_severity_t severity, const char* file, int line, const std::string& text);

}  // namespace cef_log
