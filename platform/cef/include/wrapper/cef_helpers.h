// Thread expectations of program code. A wrong thread is logged as an error
// in the framework's log with the caller's file and line; nothing aborts.
#pragma once

#include "include/cef_task.h"

namespace cef_helpers {

// True when the caller runs on `thread_id`; logs an error otherwise.
bool RequireThread(CefThreadId thread_id, const char* thread_name, const char* file, int line);

}  // namespace cef_helpers

#define CEF_REQUIRE_UI_THREAD() cef_helpers::RequireThread(TID_UI, "UI", __FILE__, __LINE__)
#define CEF_REQUIRE_IO_THREAD() cef_helpers::RequireThread(TID_IO, "IO", __FILE__, __LINE__)
#define CEF_REQUIRE_FILE_THREAD() cef_helpers::RequireThread(TID_FILE, "FILE", __FILE__, __LINE__)
