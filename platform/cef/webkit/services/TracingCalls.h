// Begin and end of tracing for the services table: the recorder's events
// written to the trace file off the UI thread, the callbacks on it.
#pragma once

#include <string>

#include "include/cef_callback.h"
#include "include/cef_trace.h"

namespace cef_webkit {

bool BeginTracing(const std::string& categories, CefCompletionCallback* callback);
bool EndTracing(const std::string& tracing_file, CefEndTracingCallback* callback);

}  // namespace cef_webkit
