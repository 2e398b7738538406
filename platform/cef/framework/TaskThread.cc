/*
 * Runs one worker thread over a map ordered by due time and sequence number, so the first entry is
 * the next to run. Post adds an entry and wakes the thread; NextTask sleeps until the first entry
 * is due or stopping is set, and Run executes what it returns without the lock. A stopped thread
 * cannot be started again.
 */
#include "framework/TaskThread.h"

#include <pthread.h>

#include <algorithm>

#include "framework/DelayLimit.h"

namespace cef_framework {

namespace {
thread_local const TaskThread* t_current_thread = nullptr;
}  // namespace

TaskThread::TaskThread(const char* name) : name_(name) {}

TaskThread::~TaskThread() { Stop(); }

void TaskThread::Start() {
  std::lock_guard<std::mutex> guard(lock_);
  if (thread_.joinable() || stopping_) return;
  accepting_ = true;
  thread_ = std::thread(&TaskThread::Run, this);
}

void TaskThread::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    accepting_ = false;
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined without the lock, which the worker needs in order to see stopping_ and leave.
  if (thread_.joinable()) thread_.join();
  std::map<Key, CefRefPtr<CefTask>> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    dropped.swap(queue_);
  }
  // Released here, outside the lock: a task's destructor may post again.
}

bool TaskThread::Post(CefRefPtr<CefTask> task, int64 delay_ms) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!accepting_) return false;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(ClampDelay(delay_ms));
    // The sequence number keeps keys unique; without it emplace would discard a second task with
    // the same due time.
    queue_.emplace(Key(due, next_sequence_++), std::move(task));
  }
  wake_.notify_one();
  return true;
}

bool TaskThread::IsCurrent() const { return t_current_thread == this; }

void TaskThread::Run() {
  t_current_thread = this;
  pthread_setname_np(pthread_self(), name_);
  for (;;) {
    CefRefPtr<CefTask> task = NextTask();
    if (!task) break;
    task->Execute();
  }
  t_current_thread = nullptr;
}

CefRefPtr<CefTask> TaskThread::NextTask() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (stopping_) return nullptr;
    if (queue_.empty()) {
      wake_.wait(guard);
      continue;
    }
    auto first = queue_.begin();
    const Clock::time_point due = first->first.first;
    if (due > Clock::now()) {
      // A new post may end this wait early, so the loop looks at the first entry again, which may
      // now be an earlier one.
      wake_.wait_until(guard, due);
      continue;
    }
    CefRefPtr<CefTask> task = std::move(first->second);
    queue_.erase(first);
    return task;
  }
}

}  // namespace cef_framework
