// Tracing of the framework's own events (posted tasks, loads, process
// messages) into a file in the Trace Event JSON format.
#pragma once

#include "include/cef_base.h"
#include "include/cef_callback.h"

// The trace file is written, on the UI thread.
class CefEndTracingCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnEndTracingComplete(const CefString& tracing_file) = 0;
};

// UI thread. Starts recording; `categories` (comma-separated, empty for
// all) is accepted for its form only: every event is recorded. False while
// tracing already runs. `callback`, when given, follows on the UI thread.
bool CefBeginTracing(const CefString& categories, CefRefPtr<CefCompletionCallback> callback);

// UI thread. Stops recording and writes the events since the begin to
// `tracing_file` (an empty path: a "trace-<time>.json" file in the
// temporary folder); `callback`, when given, gets the path once written.
// A null callback with an empty path stops tracing and writes nothing.
// False when tracing was not running.
bool CefEndTracing(const CefString& tracing_file, CefRefPtr<CefEndTracingCallback> callback);
