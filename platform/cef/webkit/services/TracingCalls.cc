/*
 * Starts and stops the trace recorder on the UI thread and saves what it gathered. EndTracing
 * takes the events out as JSON, hands them to the file thread to write, and posts the client's
 * callback back to the UI thread once the file is complete.
 */
#include "services/TracingCalls.h"

#include <glib.h>

#include <ctime>
#include <fstream>

#include "framework/FrameworkLog.h"
#include "framework/browser/FunctionTask.h"
#include "framework/services/TraceRecorder.h"

namespace cef_webkit {

namespace {

using cef_framework::FrameworkLog;
using cef_framework::OnThread;
using cef_framework::PostFunction;
using cef_framework::TraceRecorder;

// "trace-<local time>.json" in the temporary folder.
std::string DefaultTraceFile() {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  // The stamp has 15 characters, which fit the buffer with their terminator.
  std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
  return std::string(g_get_tmp_dir()) + "/trace-" + stamp + ".json";
}

bool WriteTrace(const std::string& path, const std::string& json) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << json;
  // Closing flushes the last bytes, so a full disk may show only now; the state is tested
  // afterwards.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool BeginTracing(const std::string& /*categories*/, CefCompletionCallback* callback) {
  if (!OnThread(TID_UI) || !TraceRecorder::Begin()) return false;
  CefRefPtr<CefCompletionCallback> done(callback);
  if (done) PostFunction(TID_UI, [done] { done->OnComplete(); });
  return true;
}

bool EndTracing(const std::string& tracing_file, CefEndTracingCallback* callback) {
  if (!OnThread(TID_UI)) return false;
  CefRefPtr<CefEndTracingCallback> done(callback);
  // With neither a file nor a callback the events are dropped and nothing is written.
  if (tracing_file.empty() && !done) return TraceRecorder::End(nullptr);
  std::string json;
  if (!TraceRecorder::End(&json)) return false;
  const std::string path = tracing_file.empty() ? DefaultTraceFile() : tracing_file;
  // True means only that the write was queued. If it fails later, the error is logged and the
  // callback is not called.
  return PostFunction(TID_FILE, [path, json, done] {
    if (!WriteTrace(path, json)) {
      FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                          "the trace file could not be written: " + path);
      return;
    }
    if (done) PostFunction(TID_UI, [path, done] { done->OnEndTracingComplete(path); });
  });
}

}  // namespace cef_webkit
