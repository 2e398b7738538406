#include "EngineWorker.h"

namespace rzt {

EngineWorker::EngineWorker(std::shared_ptr<CallbackLink> link)
    : link_(std::move(link)), queue_(std::make_shared<Queue>()) {
  thread_ = std::thread(&EngineWorker::Run, queue_, link_);
}

EngineWorker::~EngineWorker() { Stop(); }

void EngineWorker::Post(Task task) {
  // The task may end the engine before this returns: touch no member after
  // the push.
  const std::shared_ptr<Queue> queue = queue_;
  {
    std::lock_guard<std::mutex> hold(queue->mutex);
    if (queue->stopping) return;
    queue->tasks.push_back(std::move(task));
  }
  queue->wake.notify_one();
}

void EngineWorker::Stop() {
  if (!thread_.joinable()) return;
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> hold(queue_->mutex);
    queue_->stopping = true;
    dropped.swap(queue_->tasks);
  }
  queue_->wake.notify_one();
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Stopped from inside one of its own calls: it cannot wait for itself.
    link_->StopNow();
    thread_.detach();
    return;
  }
  link_->Stop();
  thread_.join();
}

void EngineWorker::Run(std::shared_ptr<Queue> queue, std::shared_ptr<CallbackLink> link) {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> hold(queue->mutex);
      queue->wake.wait(hold, [&] { return queue->stopping || !queue->tasks.empty(); });
      if (queue->stopping) return;
      task = std::move(queue->tasks.front());
      queue->tasks.pop_front();
    }
    task(*link);
  }
}

}  // namespace rzt
