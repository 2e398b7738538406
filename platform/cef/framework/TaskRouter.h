// Routes posted tasks to the UI queue or a worker thread by thread id, and
// tells the external message pump about new UI work.
#pragma once

#include <mutex>

#include "framework/TaskThread.h"
#include "framework/UiTaskQueue.h"
#include "include/cef_browser_process_handler.h"

namespace cef_framework {

class TaskRouter {
 public:
  TaskRouter();

  void Start();
  // UI tasks first, so work posted by the stopping threads is dropped too.
  void Stop();

  // Any thread.
  bool Post(CefThreadId thread_id, CefRefPtr<CefTask> task, int64 delay_ms);
  bool CurrentlyOn(CefThreadId thread_id) const;

  // Receives OnScheduleMessagePumpWork for every UI post; null for none.
  void SetPumpHandler(CefRefPtr<CefBrowserProcessHandler> handler);

  bool HasQueuedCallbacks() const;

 private:
  enum class Route { kUi, kFile, kIo, kNone };
  static Route RouteOf(CefThreadId thread_id);

  void NotifyPump(int64 delay_ms);

  UiTaskQueue ui_;
  TaskThread file_;
  TaskThread io_;
  std::mutex pump_lock_;
  CefRefPtr<CefBrowserProcessHandler> pump_handler_;
};

}  // namespace cef_framework
