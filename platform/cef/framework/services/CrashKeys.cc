/*
 * Keeps a process-wide map of crash annotations behind a mutex, changed by Set and copied out by
 * All.
 */
#include "framework/services/CrashKeys.h"

#include <cstdlib>
#include <cstring>

#include "framework/FrameworkLog.h"

namespace cef_framework {

namespace {
const char kReportingVariable[] = "PLATFORM_CRASH_REPORTING";
// A report carries short annotations; longer ones are cut.
constexpr size_t kMaxKeyLength = 64;
constexpr size_t kMaxValueLength = 4096;
}  // namespace

CrashKeys& CrashKeys::Get() {
  static CrashKeys keys;
  return keys;
}

bool CrashKeys::ReportingEnabled() {
  const char* value = std::getenv(kReportingVariable);
  // Only the exact text "1" turns reporting on; unset or any other value is off.
  return value && std::strcmp(value, "1") == 0;
}

void CrashKeys::Set(const std::string& key, const std::string& value) {
  if (!ReportingEnabled()) return;
  if (key.empty() || key.size() > kMaxKeyLength) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "crash key refused: its name must have 1 to 64 characters");
    return;
  }
  std::string kept = value.substr(0, kMaxValueLength);
  // Never cut a UTF-8 sequence in two.
  if (kept.size() < value.size()) {
    // A continuation byte just past the cut means a split character. A three-byte one starting at
    // offset 4094 shrinks `kept` from 4096 to 4094 bytes.
    while (!kept.empty() && (static_cast<unsigned char>(value[kept.size()]) & 0xC0) == 0x80)
      kept.pop_back();
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (kept.empty()) {
      keys_.erase(key);
    } else {
      keys_[key] = kept;
    }
  }
  // Written after the lock is released, so logging does not hold up other callers.
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__, "crash key " + key + "=" + kept);
}

std::map<std::string, std::string> CrashKeys::All() {
  std::lock_guard<std::mutex> guard(lock_);
  return keys_;
}

}  // namespace cef_framework
