// The plug-in main thread's task loop: any thread posts, one thread runs.
#ifndef PLATFORM_PPAPI_SRC_MAINLOOP_H_
#define PLATFORM_PPAPI_SRC_MAINLOOP_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace pp {
namespace internal {

class MainLoop {
 public:
  // False once the loop has been told to quit: the task is dropped.
  bool Post(std::function<void()> task, int64_t delay_ms);
  // Runs tasks on the calling thread until Quit.
  void Run();
  void Quit();
  // Destroys the tasks that never ran (after Run has returned).
  void Clear();
  bool IsCurrentThread() const;

 private:
  using Clock = std::chrono::steady_clock;
  using Key = std::pair<Clock::time_point, uint64_t>;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Key, std::function<void()>> tasks_;
  uint64_t next_sequence_ = 0;
  bool quit_ = false;
  std::thread::id thread_;
};

}  // namespace internal
}  // namespace pp

#endif  // PLATFORM_PPAPI_SRC_MAINLOOP_H_
