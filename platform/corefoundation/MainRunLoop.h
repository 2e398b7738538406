// The one main-thread run loop of a process, over GLib's default main
// context. Framework UI tasks, deferred performs, timers, the main dispatch
// queue, URL events, signals, GTK's events and the web engine's work all run
// there, so whichever layer runs the loop serves all of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Mode names. A timer registered for kCommonModes fires in every mode.
extern const char* const kDefaultRunLoopMode;
extern const char* const kEventTrackingRunLoopMode;
extern const char* const kCommonRunLoopModes;

class MainRunLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;
  using SourceId = int;

  enum RunResult { kFinished = 1, kStopped = 2, kTimedOut = 3, kHandledSource = 4 };

  static MainRunLoop& Get();

  // True on the thread that loaded this library (the process's main thread).
  static bool IsMainThread();

  // Any thread. Tasks run on the main thread in the order posted, in any mode.
  void Post(Task task);

  // Any thread. A timer with interval 0 fires once. Returns a non-zero id.
  TimerId AddTimer(double delay_seconds, double interval_seconds, Task task,
                   std::vector<std::string> modes = {kCommonRunLoopModes});
  void CancelTimer(TimerId id);
  bool IsTimerValid(TimerId id) const;

  // Main thread. `on_readable` runs in the loop whenever `fd` is readable.
  SourceId AddFdSource(int fd, Task on_readable);
  void RemoveFdSource(SourceId id);

  // Delivers `sig` into the loop: the handler runs on the main thread, between
  // tasks, never inside the signal handler itself.
  void AddSignalHandler(int sig, Task handler);

  // Main thread. Runs until Stop() is called for this nesting level.
  void Run(const std::string& mode = kDefaultRunLoopMode);
  // Main thread. Runs for at most `seconds`; with `return_after_source` it
  // returns after the first task, timer or source it handled.
  RunResult RunInMode(const std::string& mode, double seconds, bool return_after_source);
  // Main thread. Handles whatever is ready now without waiting.
  bool RunOnePass(const std::string& mode = kDefaultRunLoopMode);

  // Any thread. Ends the innermost Run(); ignored when the loop is not running.
  void Stop();
  int RunDepth() const;

  // Wakes the loop so it re-checks its sources (any thread).
  void WakeUp();

  MainRunLoop(const MainRunLoop&) = delete;
  MainRunLoop& operator=(const MainRunLoop&) = delete;

 private:
  MainRunLoop();
  ~MainRunLoop();
  struct State;
  // GLib's side of the loop's source (main thread).
  bool Prepare(int* timeout_ms);
  void Dispatch();
  bool Iterate(std::chrono::steady_clock::duration wait);
  bool StopRequestedForInnermostRun() const;
  const std::string& CurrentMode() const;
  std::unique_ptr<State> state_;
};

}  // namespace platform
