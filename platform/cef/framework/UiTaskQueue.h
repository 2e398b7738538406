// UI-thread tasks. They run from the process's main run loop; the tasks
// themselves stay here, so closing the queue releases every pending one at
// once, even though the loop may still hold the callbacks that would have run
// them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "MainRunLoop.h"
#include "include/cef_task.h"

namespace cef_framework {

class UiTaskQueue {
 public:
  UiTaskQueue() = default;

  void Open();
  // Releases pending tasks without running them; later posts are refused.
  void Close();

  // Any thread. False when the queue is not open.
  bool Post(CefRefPtr<CefTask> task, int64 delay_ms);

  // True while the main run loop holds callbacks into this library.
  bool HasQueuedCallbacks() const;

 private:
  struct Pending {
    CefRefPtr<CefTask> task;
    platform::MainRunLoop::TimerId timer = 0;
  };

  // Counts the callbacks alive in the run loop (and their copies).
  class CallbackTicket {
   public:
    explicit CallbackTicket(std::atomic<int>* count) : count_(count) { count_->fetch_add(1); }
    ~CallbackTicket() { count_->fetch_sub(1); }

   private:
    std::atomic<int>* count_;
  };

  void Run(uint64_t id);

  std::mutex lock_;
  bool open_ = false;
  uint64_t next_id_ = 1;
  std::map<uint64_t, Pending> pending_;
  std::atomic<int> queued_callbacks_{0};

  UiTaskQueue(const UiTaskQueue&) = delete;
  UiTaskQueue& operator=(const UiTaskQueue&) = delete;
};

}  // namespace cef_framework
