// The engine's own thread: runs posted work in order and is the only thread
// from which the engine calls the client (apart from inline answers).
#ifndef RZT_ENGINE_WORKER_H_
#define RZT_ENGINE_WORKER_H_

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

  // Drops queued work, refuses further calls to the client and joins the
  // thread, waiting for a call in progress however long it takes: the client
  // gets no callback once this has returned. A call that blocks on what the
  // caller holds therefore deadlocks; the host never makes one. From inside
  // one of its own calls the thread cannot be joined: it is let go, and ends
  // that call without making another.
  void Stop();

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
