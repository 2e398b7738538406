/*
 * Writes log lines from any thread to one shared file, or only errors and worse to stderr while no
 * file is open. The file handle and the minimum severity are globals under one mutex, so opening,
 * closing and writing cannot interleave. A message's severity is first brought into range, then
 * the line is built without the lock, and only then is it filtered and written.
 */
#include "framework/FrameworkLog.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace cef_framework {

namespace {

// Plain globals so that the log outlives every other framework object,
// including during static destruction.
std::mutex g_lock;
std::FILE* g_file = nullptr;
cef_log_severity_t g_min_severity = LOGSEVERITY_INFO;

struct SeverityName {
  cef_log_severity_t severity;
  const char* name;
};

const SeverityName kSeverityNames[] = {
    {LOGSEVERITY_VERBOSE, "VERBOSE"}, {LOGSEVERITY_INFO, "INFO"},
    {LOGSEVERITY_WARNING, "WARNING"}, {LOGSEVERITY_ERROR, "ERROR"},
    {LOGSEVERITY_FATAL, "FATAL"},
};

// Messages carry VERBOSE to FATAL; DEFAULT means INFO.
cef_log_severity_t Normalize(cef_log_severity_t severity) {
  // DEFAULT has to be tested first, as the range check below would turn it into VERBOSE.
  if (severity == LOGSEVERITY_DEFAULT) return LOGSEVERITY_INFO;
  if (severity < LOGSEVERITY_VERBOSE) return LOGSEVERITY_VERBOSE;
  if (severity > LOGSEVERITY_FATAL) return LOGSEVERITY_FATAL;
  return severity;
}

const char* NameOf(cef_log_severity_t severity) {
  for (const SeverityName& entry : kSeverityNames) {
    if (entry.severity == severity) return entry.name;
  }
  return "INFO";
}

const char* BaseName(const char* file) {
  if (!file) return "";
  const char* slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

}  // namespace

bool FrameworkLog::Open(const std::string& path, cef_log_severity_t min_severity) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  std::lock_guard<std::mutex> guard(g_lock);
  // The old file is closed even when the new one failed to open; g_file is then null and later
  // errors go to stderr.
  if (g_file) std::fclose(g_file);
  g_file = file;
  g_min_severity = Normalize(min_severity);
  return file != nullptr;
}

void FrameworkLog::Close() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
  g_min_severity = LOGSEVERITY_INFO;
}

void FrameworkLog::Write(cef_log_severity_t severity, const char* file, int line,
                         const std::string& text) {
  severity = Normalize(severity);
  const std::string formatted = FormatLine(severity, file, line, text);
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_file) {
    if (severity < g_min_severity) return;
    std::fputs(formatted.c_str(), g_file);
    // Flushed line by line, so that what was logged is not lost in the buffer if the process
    // crashes.
    std::fflush(g_file);
  } else if (severity >= LOGSEVERITY_ERROR) {
    std::fputs(formatted.c_str(), stderr);
  }
}

std::string FrameworkLog::FormatLine(cef_log_severity_t severity, const char* file, int line,
                                     const std::string& text) {
  timeval now = {};
  gettimeofday(&now, nullptr);
  std::tm local = {};
  localtime_r(&now.tv_sec, &local);
  char prefix[64];
  // tm_mon counts from 0 and tv_usec is in microseconds: an error on 7 March at 14:05:09 and 45678
  // microseconds starts with [0307/140509.045:ERROR:.
  std::snprintf(prefix, sizeof(prefix), "[%02d%02d/%02d%02d%02d.%03d:%s:", local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_usec / 1000), NameOf(severity));
  return std::string(prefix) + BaseName(file) + "(" + std::to_string(line) + ")] " + text + "\n";
}

}  // namespace cef_framework
