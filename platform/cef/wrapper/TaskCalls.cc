// Task posting, forwarded through the entry table.
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "wrapper/FrameworkLibrary.h"

// False has two meanings: the caller is on another thread, or there is no table to ask. RunOnIO
// tells them apart by whether a post then succeeds.
bool CefCurrentlyOn(CefThreadId thread_id) {
  const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable();
  return table && table->currently_on(thread_id);
}

bool CefPostTask(CefThreadId thread_id, CefRefPtr<CefTask> task) {
  return CefPostDelayedTask(thread_id, task, 0);
}

bool CefPostDelayedTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64 delay_ms) {
  const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable();
  // An empty task is refused here, before task.get() could hand the framework a null pointer.
  if (!table || !task) return false;
  return table->post_task(thread_id, task.get(), delay_ms);
}

bool CefPostTask(CefThreadId thread_id, const base::Closure& closure) {
  return CefPostDelayedTask(thread_id, CefCreateClosureTask(closure), 0);
}

bool CefPostDelayedTask(CefThreadId thread_id, const base::Closure& closure, int64 delay_ms) {
  return CefPostDelayedTask(thread_id, CefCreateClosureTask(closure), delay_ms);
}
