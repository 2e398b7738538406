// Crash-report annotations. Reporting is on only when the environment
// variable PLATFORM_CRASH_REPORTING is "1"; the keys set are then kept in the
// process and written to the framework's log.
#pragma once

#include "include/cef_base.h"

// Any thread.
bool CefCrashReportingEnabled();
// Any thread. Nothing while reporting is off; an empty value clears the key,
// an empty key is refused.
void CefSetCrashKeyValue(const CefString& key, const CefString& value);
