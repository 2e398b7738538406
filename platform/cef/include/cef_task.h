// Work posted to the framework's threads. TID_UI is the main thread; the IO
// and FILE threads exist between CefInitialize and CefShutdown. Posting
// outside that time, or to a thread this process does not have, drops the
// task and returns false.
#pragma once

#include "include/cef_base.h"

class CefTask : public virtual CefBaseRefCounted {
 public:
  virtual void Execute() = 0;
};

// Any thread.
bool CefCurrentlyOn(CefThreadId thread_id);
bool CefPostTask(CefThreadId thread_id, CefRefPtr<CefTask> task);
// Negative delays count as 0.
bool CefPostDelayedTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64 delay_ms);
