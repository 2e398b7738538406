/*
 * Runs posted tasks in order of due time on the thread that calls Run. One mutex guards all state.
 */
#include "MainLoop.h"

namespace pp {
namespace internal {

bool MainLoop::Post(std::function<void()> task, int64_t delay_ms) {
  if (delay_ms < 0) delay_ms = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (quit_) return false;
  // The sequence number keeps tasks due at the same instant in posting order and their keys
  // distinct.
  tasks_.emplace(Key(Clock::now() + std::chrono::milliseconds(delay_ms), next_sequence_++),
                 std::move(task));
  wake_.notify_one();
  return true;
}

void MainLoop::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  thread_ = std::this_thread::get_id();
  while (!quit_) {
    if (tasks_.empty()) {
      // Loop again after any wait: the wake may mean a quit or an earlier task.
      wake_.wait(lock);
      continue;
    }
    auto first = tasks_.begin();
    if (first->first.first > Clock::now()) {
      wake_.wait_until(lock, first->first.first);
      continue;
    }
    std::function<void()> task = std::move(first->second);
    tasks_.erase(first);
    // Unlocked so that the task can call Post or Quit.
    lock.unlock();
    task();
    task = nullptr;  // captured state goes before the lock is retaken
    lock.lock();
  }
  thread_ = std::thread::id();
}

void MainLoop::Quit() {
  std::lock_guard<std::mutex> lock(mutex_);
  quit_ = true;
  wake_.notify_all();
}

void MainLoop::Clear() {
  // Declared outside the lock, so task destructors may call Post without deadlock.
  std::map<Key, std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(tasks_);
  }
}

bool MainLoop::IsCurrentThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return thread_ == std::this_thread::get_id();
}

}  // namespace internal
}  // namespace pp
