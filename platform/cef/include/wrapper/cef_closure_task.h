// Closures as framework tasks.
#pragma once

#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"

// The task runs `closure` once and then drops it (and its bound arguments) on
// the thread that ran it.
CefRefPtr<CefTask> CefCreateClosureTask(const base::Closure& closure);

bool CefPostTask(CefThreadId thread_id, const base::Closure& closure);
bool CefPostDelayedTask(CefThreadId thread_id, const base::Closure& closure, int64 delay_ms);
