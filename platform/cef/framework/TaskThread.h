// One of the framework's worker threads (IO, FILE) with its own queue. Tasks
// run in the order they fall due; equal due times keep posting order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "include/cef_task.h"

namespace cef_framework {

class TaskThread {
 public:
  // `name` must outlive the thread (a literal).
  explicit TaskThread(const char* name);
  ~TaskThread();

  void Start();
  // Joins the thread after its current task; pending tasks are released
  // without running. Later posts are refused.
  void Stop();

  // Any thread. False when the thread is not running.
  bool Post(CefRefPtr<CefTask> task, int64 delay_ms);
  bool IsCurrent() const;

 private:
  typedef std::chrono::steady_clock Clock;
  typedef std::pair<Clock::time_point, uint64_t> Key;

  void Run();
  // Blocks until a task is due; null once stopping.
  CefRefPtr<CefTask> NextTask();

  const char* name_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::map<Key, CefRefPtr<CefTask>> queue_;
  uint64_t next_sequence_ = 0;
  bool accepting_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace cef_framework
