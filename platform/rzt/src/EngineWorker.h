// The engine's own thread: runs posted work in order and is the only thread
// from which the engine calls the client (apart from inline answers).
#ifndef RZT_ENGINE_WORKER_H_
#define RZT_ENGINE_WORKER_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "CallbackLink.h"

namespace rzt {

class EngineWorker {
 public:
  // Work reaches the client only through the link it is given; it must not
  // hold on to anything of the engine, since it may outlive it (see Stop).
  using Task = std::function<void(CallbackLink&)>;

  explicit EngineWorker(std::shared_ptr<CallbackLink> link);
  ~EngineWorker();
  EngineWorker(const EngineWorker&) = delete;
  EngineWorker& operator=(const EngineWorker&) = delete;

  void Post(Task task);

  // Drops queued work, refuses further calls to the client and ends the
  // thread. When the thread is stuck in a call the client serves under its
  // lock (the caller may hold it), the thread is let go instead of joined: it
  // finishes that one call and makes no other.
  void Stop();

  // How long Stop lets a call under the host lock finish before letting go.
  static constexpr std::chrono::milliseconds kHostLockGrace{250};

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
  };

  static void Run(std::shared_ptr<Queue> queue, std::shared_ptr<CallbackLink> link);

  std::shared_ptr<CallbackLink> link_;
  std::shared_ptr<Queue> queue_;
  std::thread thread_;
};

}  // namespace rzt

#endif  // RZT_ENGINE_WORKER_H_
