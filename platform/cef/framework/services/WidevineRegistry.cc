/*
 * Keeps the latest non-empty path under a mutex and posts an error to the UI thread for a
 * registration that brings a callback.
 */
#include "framework/services/WidevineRegistry.h"

#include "framework/FrameworkLog.h"
#include "framework/services/ServicesTask.h"

namespace cef_framework {

WidevineRegistry& WidevineRegistry::Get() {
  static WidevineRegistry registry;
  return registry;
}

void WidevineRegistry::Register(const std::string& path, CefRefPtr<CefRegisterCdmCallback> callback) {
  cef_cdm_registration_error_t result = CEF_CDM_REGISTRATION_ERROR_NOT_SUPPORTED;
  std::string message = "content decryption modules are not supported on this platform";
  // An empty path leaves the stored one alone: after "/a" and then "", Path() still returns "/a".
  if (path.empty()) {
    result = CEF_CDM_REGISTRATION_ERROR_INCORRECT_CONTENTS;
    message = "empty content decryption module path";
  } else {
    // Held for the assignment only, so logging and posting run unlocked.
    std::lock_guard<std::mutex> guard(lock_);
    path_ = path;
  }
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__,
                      "content decryption module registration for '" + path + "': " + message);
  if (!callback) return;
  // Captures by value, because the task may run after Register returns.
  const bool posted = ServicesTask::Post(TID_UI, [callback, result, message] {
    callback->OnCdmRegistrationComplete(result, message);
  });
  if (!posted) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "registration callback dropped: the framework is not running");
  }
}

std::string WidevineRegistry::Path() {
  std::lock_guard<std::mutex> guard(lock_);
  return path_;
}

}  // namespace cef_framework
