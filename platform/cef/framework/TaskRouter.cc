/*
 * Maps a thread id to the UI queue, the file thread or the IO thread and forwards the task there.
 * A successful UI post also tells the pump handler, if one is set, how soon the work falls due.
 * The same mapping answers CurrentlyOn, so both agree on which thread an id means. Start must come
 * before the first post, and Stop ends posting for good on the two worker threads.
 */
#include "framework/TaskRouter.h"

#include "MainRunLoop.h"
#include "framework/DelayLimit.h"
#include "framework/services/TraceRecorder.h"

namespace cef_framework {

namespace {

// A posted task's trace event, named after the thread it goes to.
const char* TraceNameOf(CefThreadId thread_id) {
  // Indexed by the numeric value of the thread id, so the order here must follow the CefThreadId
  // enumeration.
  static const char* const kNames[] = {"PostTask UI",       "PostTask FILE",
                                       "PostTask FILE_USER_VISIBLE",
                                       "PostTask FILE_USER_BLOCKING",
                                       "PostTask PROCESS_LAUNCHER", "PostTask IO",
                                       "PostTask RENDERER"};
  const int index = static_cast<int>(thread_id);
  return index >= 0 && index < static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))
             ? kNames[index]
             : "PostTask";
}

}  // namespace

TaskRouter::TaskRouter() : file_("CefFile"), io_("CefIO") {}

void TaskRouter::Start() {
  io_.Start();
  file_.Start();
  ui_.Open();
}

void TaskRouter::Stop() {
  ui_.Close();
  io_.Stop();
  file_.Stop();
  SetPumpHandler(nullptr);
}

bool TaskRouter::Post(CefThreadId thread_id, CefRefPtr<CefTask> task, int64 delay_ms) {
  if (!task) return false;
  if (TraceRecorder::IsTracing()) TraceRecorder::Instant("task", TraceNameOf(thread_id));
  switch (RouteOf(thread_id)) {
    case Route::kUi:
      // The pump is told only after the queue has accepted the task, so a refused post does not
      // wake it.
      if (!ui_.Post(task, delay_ms)) return false;
      // The handler gets the delay after the same clamping that the queue applies.
      NotifyPump(ClampDelay(delay_ms));
      return true;
    case Route::kFile:
      return file_.Post(task, delay_ms);
    case Route::kIo:
      return io_.Post(task, delay_ms);
    case Route::kNone:
      break;
  }
  return false;
}

bool TaskRouter::CurrentlyOn(CefThreadId thread_id) const {
  switch (RouteOf(thread_id)) {
    case Route::kUi:
      return platform::MainRunLoop::IsMainThread();
    case Route::kFile:
      return file_.IsCurrent();
    case Route::kIo:
      return io_.IsCurrent();
    case Route::kNone:
      break;
  }
  return false;
}

void TaskRouter::SetPumpHandler(CefRefPtr<CefBrowserProcessHandler> handler) {
  CefRefPtr<CefBrowserProcessHandler> old;
  {
    std::lock_guard<std::mutex> guard(pump_lock_);
    old = pump_handler_;
    pump_handler_ = handler;
  }
  // `old` goes outside the lock; its destructor is the program's code.
}

bool TaskRouter::HasQueuedCallbacks() const { return ui_.HasQueuedCallbacks(); }

TaskRouter::Route TaskRouter::RouteOf(CefThreadId thread_id) {
  // Four ids share the file thread, so CurrentlyOn is true there for each of them and their tasks
  // run one at a time. An id not listed, such as TID_RENDERER, gets kNone and its post is refused.
  static const struct {
    CefThreadId id;
    Route route;
  } kRoutes[] = {
      {TID_UI, Route::kUi},
      {TID_FILE_BACKGROUND, Route::kFile},
      {TID_FILE_USER_VISIBLE, Route::kFile},
      {TID_FILE_USER_BLOCKING, Route::kFile},
      {TID_PROCESS_LAUNCHER, Route::kFile},
      {TID_IO, Route::kIo},
  };
  for (const auto& entry : kRoutes) {
    if (entry.id == thread_id) return entry.route;
  }
  return Route::kNone;
}

void TaskRouter::NotifyPump(int64 delay_ms) {
  CefRefPtr<CefBrowserProcessHandler> handler;
  {
    std::lock_guard<std::mutex> guard(pump_lock_);
    // Copied so that the call below runs without the lock: the handler may post again or be
    // replaced without a deadlock, and it stays alive through the call.
    handler = pump_handler_;
  }
  if (handler) handler->OnScheduleMessagePumpWork(delay_ms);
}

}  // namespace cef_framework
