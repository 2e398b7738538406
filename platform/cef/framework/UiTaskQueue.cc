/*
 * Keeps each posted task in a map under an id and gives the main run loop a callback that finds
 * the task by that id. Run takes the task out of the map and executes it without the lock, so a
 * task may post more. Close empties the map, and a callback that still arrives finds nothing to
 * do.
 */
#include "framework/UiTaskQueue.h"

#include <memory>

#include "framework/DelayLimit.h"

namespace cef_framework {

void UiTaskQueue::Open() {
  std::lock_guard<std::mutex> guard(lock_);
  open_ = true;
}

void UiTaskQueue::Close() {
  std::map<uint64_t, Pending> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = false;
    dropped.swap(pending_);
    for (const auto& entry : dropped) {
      if (entry.second.timer) platform::MainRunLoop::Get().CancelTimer(entry.second.timer);
    }
  }
  // Released here, outside the lock: a task's destructor may post again.
}

bool UiTaskQueue::Post(CefRefPtr<CefTask> task, int64 delay_ms) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_) return false;
  const uint64_t id = next_id_++;
  // Copies of the callback share one ticket, which lives until the last of them is gone, even when
  // Close has already dropped the task.
  auto ticket = std::make_shared<CallbackTicket>(&queued_callbacks_);
  auto callback = [this, id, ticket] { Run(id); };
  Pending& pending = pending_[id];
  pending.task = std::move(task);
  delay_ms = ClampDelay(delay_ms);
  platform::MainRunLoop& loop = platform::MainRunLoop::Get();
  if (delay_ms == 0) {
    loop.Post(callback);
  } else {
    // Milliseconds become seconds: 250 gives 0.25.
    pending.timer = loop.AddTimer(static_cast<double>(delay_ms) / 1000.0, 0, callback);
  }
  return true;
}

bool UiTaskQueue::HasQueuedCallbacks() const { return queued_callbacks_.load() > 0; }

void UiTaskQueue::Run(uint64_t id) {
  CefRefPtr<CefTask> task;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;  // dropped by Close
    task = std::move(it->second.task);
    pending_.erase(it);
  }
  task->Execute();
}

}  // namespace cef_framework
