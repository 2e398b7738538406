// The framework log as program code reaches it.
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "wrapper/FrameworkLibrary.h"

namespace cef_log {

// When FrameworkTable() yields null the message is dropped without a trace, and the caller gets no
// sign of the loss.
void Write(cef_log_severity_t severity, const char* file, int line, const std::string& text) {
  if (const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable())
    table->write_log(severity, file, line, text);
}

}  // namespace cef_log

namespace cef_helpers {

// CefCurrentlyOn also answers false without a framework table, so this check then fails, and Write
// drops the error for the same reason.
bool RequireThread(CefThreadId thread_id, const char* thread_name, const char* file, int line) {
  if (CefCurrentlyOn(thread_id)) return true;
  cef_log::Write(LOGSEVERITY_ERROR, file, line,
                 std::string("expected to run on the ") + thread_name + " thread");
  return false;
}

}  // namespace cef_helpers
