#include "MainRunLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

const char* const kDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const char* const kEventTrackingRunLoopMode = "NSEventTrackingRunLoopMode";
const char* const kCommonRunLoopModes = "kCFRunLoopCommonModes";

namespace {

using Clock = std::chrono::steady_clock;

// Loaded on the main thread, so this records the main thread's id.
const std::thread::id g_main_thread = std::this_thread::get_id();

int g_signal_pipe[2] = {-1, -1};

extern "C" void ForwardSignal(int sig) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  if (g_signal_pipe[1] >= 0) {
    ssize_t ignored = write(g_signal_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

// Seconds as a clock duration, clamped: a far date such as a "distant
// future" would overflow the clock's 64-bit nanoseconds and come out negative.
Clock::duration SecondsToDuration(double seconds) {
  constexpr double kLongest = 100.0 * 365 * 24 * 3600;
  if (!(seconds > 0)) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::min(seconds, kLongest)));
}

bool ModeMatches(const std::vector<std::string>& modes, const std::string& mode) {
  for (const auto& m : modes) {
    if (m == mode || m == kCommonRunLoopModes) return true;
  }
  return false;
}

}  // namespace

struct MainRunLoop::State {
  struct Timer {
    Clock::time_point due;
    double interval;
    Task task;
    std::vector<std::string> modes;
  };
  struct FdSource {
    int fd;
    Task on_readable;
  };

  mutable std::mutex lock;
  std::deque<Task> tasks;
  std::map<TimerId, Timer> timers;
  TimerId next_timer = 1;

  // Main thread only.
  std::map<SourceId, FdSource> sources;
  SourceId next_source = 1;
  std::map<int, Task> signal_handlers;

  std::atomic<int> depth{0};
  // One flag, not a count: stops asked for before a run returns are one stop
  // and must not end the next run as well.
  std::atomic<bool> stop_requested{false};
  int wake_fd = -1;
};

MainRunLoop& MainRunLoop::Get() {
  // Never destroyed: threads may still post while the process exits.
  static MainRunLoop* loop = new MainRunLoop();
  return *loop;
}

bool MainRunLoop::IsMainThread() { return std::this_thread::get_id() == g_main_thread; }

MainRunLoop::MainRunLoop() : state_(new State) {
  state_->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MainRunLoop::~MainRunLoop() {
  if (state_->wake_fd >= 0) close(state_->wake_fd);
}

void MainRunLoop::WakeUp() {
  const std::uint64_t one = 1;
  ssize_t ignored = write(state_->wake_fd, &one, sizeof(one));
  (void)ignored;
}

void MainRunLoop::Post(Task task) {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->tasks.push_back(std::move(task));
  }
  WakeUp();
}

MainRunLoop::TimerId MainRunLoop::AddTimer(double delay_seconds, double interval_seconds, Task task,
                                           std::vector<std::string> modes) {
  const auto delay = SecondsToDuration(delay_seconds);
  TimerId id;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    id = state_->next_timer++;
    state_->timers[id] = State::Timer{Clock::now() + delay, std::max(0.0, interval_seconds),
                                      std::move(task), std::move(modes)};
  }
  WakeUp();
  return id;
}

void MainRunLoop::CancelTimer(TimerId id) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->timers.erase(id);
}

bool MainRunLoop::IsTimerValid(TimerId id) const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->timers.count(id) != 0;
}

MainRunLoop::SourceId MainRunLoop::AddFdSource(int fd, Task on_readable) {
  const SourceId id = state_->next_source++;
  state_->sources[id] = State::FdSource{fd, std::move(on_readable)};
  return id;
}

void MainRunLoop::RemoveFdSource(SourceId id) { state_->sources.erase(id); }

void MainRunLoop::AddSignalHandler(int sig, Task handler) {
  if (g_signal_pipe[0] < 0) {
    if (pipe2(g_signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    AddFdSource(g_signal_pipe[0], [this] {
      unsigned char byte;
      while (read(g_signal_pipe[0], &byte, 1) == 1) {
        auto it = state_->signal_handlers.find(byte);
        if (it != state_->signal_handlers.end() && it->second) it->second();
      }
    });
  }
  state_->signal_handlers[sig] = std::move(handler);
  struct sigaction action = {};
  action.sa_handler = ForwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

int MainRunLoop::RunDepth() const { return state_->depth.load(); }

void MainRunLoop::Stop() {
  if (state_->depth.load() == 0) return;
  state_->stop_requested.store(true);
  WakeUp();
}

bool MainRunLoop::RunOnePass(const std::string& mode) {
  return RunPass(mode, Clock::duration::zero(), false, [] { return false; });
}

// One pass: tasks queued before the pass, due timers, readable sources.
// Waits up to `wait` for something to become ready when nothing was.
bool MainRunLoop::RunPass(const std::string& mode, std::chrono::steady_clock::duration wait,
                          bool return_after_source, const std::function<bool()>& should_return) {
  State& s = *state_;
  bool handled = false;

  std::deque<MainRunLoop::Task> batch;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    batch.swap(s.tasks);
  }
  while (!batch.empty()) {
    MainRunLoop::Task task = std::move(batch.front());
    batch.pop_front();
    task();
    handled = true;
    if ((return_after_source || should_return()) && !batch.empty()) {
      // Keep the rest, in order, ahead of anything posted meanwhile.
      std::lock_guard<std::mutex> guard(s.lock);
      while (!batch.empty()) {
        s.tasks.push_front(std::move(batch.back()));
        batch.pop_back();
      }
      return true;
    }
  }
  if (handled && (return_after_source || should_return())) return true;

  // Timers due when the pass began, earliest first; each is looked up again
  // since a timer task may cancel another. Judging by the pass's start lets
  // a timer fire at most once per pass, so one whose work outlasts its
  // interval cannot keep the loop from its tasks and sources.
  const auto pass_start = Clock::now();
  for (;;) {
    MainRunLoop::Task task;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      auto best = s.timers.end();
      const auto now = Clock::now();
      for (auto it = s.timers.begin(); it != s.timers.end(); ++it) {
        if (it->second.due > pass_start || !ModeMatches(it->second.modes, mode)) continue;
        if (best == s.timers.end() || it->second.due < best->second.due) best = it;
      }
      if (best == s.timers.end()) break;
      task = best->second.task;
      if (best->second.interval > 0) {
        best->second.due = now + SecondsToDuration(best->second.interval);
      } else {
        s.timers.erase(best);
      }
    }
    task();
    handled = true;
    if (return_after_source || should_return()) return true;
  }

  // Wait for sources, the wake-up fd or the next timer.
  Clock::duration timeout = handled ? Clock::duration::zero() : wait;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.tasks.empty()) timeout = Clock::duration::zero();
    const auto now = Clock::now();
    for (const auto& entry : s.timers) {
      if (!ModeMatches(entry.second.modes, mode)) continue;
      timeout = std::min(timeout, std::max(Clock::duration::zero(), entry.second.due - now));
    }
  }
  std::vector<pollfd> fds;
  std::vector<MainRunLoop::SourceId> ids;
  fds.push_back(pollfd{s.wake_fd, POLLIN, 0});
  for (const auto& entry : s.sources) {
    fds.push_back(pollfd{entry.second.fd, POLLIN, 0});
    ids.push_back(entry.first);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  const bool rounds_up = std::chrono::milliseconds(ms) < timeout;
  const int poll_ms = static_cast<int>(std::min<long long>(ms + (rounds_up ? 1 : 0), 1000LL * 3600));
  const int ready = poll(fds.data(), fds.size(), poll_ms);
  if (ready <= 0) return handled;
  if (fds[0].revents & POLLIN) {
    std::uint64_t count;
    ssize_t ignored = read(s.wake_fd, &count, sizeof(count));
    (void)ignored;
  }
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    auto it = s.sources.find(ids[i - 1]);
    if (it == s.sources.end()) continue;  // removed by an earlier source
    MainRunLoop::Task task = it->second.on_readable;
    task();
    handled = true;
    if (return_after_source || should_return()) return true;
  }
  return handled;
}

void MainRunLoop::Run(const std::string& mode) {
  state_->depth.fetch_add(1);
  const int level = state_->depth.load();
  auto stop_requested = [this, level] {
    return state_->stop_requested.load() && state_->depth.load() == level;
  };
  while (!stop_requested()) {
    RunPass(mode, std::chrono::hours(1), false, stop_requested);
  }
  state_->stop_requested.store(false);
  state_->depth.fetch_sub(1);
}

MainRunLoop::RunResult MainRunLoop::RunInMode(const std::string& mode, double seconds,
                                              bool return_after_source) {
  const auto deadline = Clock::now() + SecondsToDuration(seconds);
  state_->depth.fetch_add(1);
  const int level = state_->depth.load();
  auto stop_requested = [this, level] {
    return state_->stop_requested.load() && state_->depth.load() == level;
  };
  RunResult result = kTimedOut;
  for (;;) {
    if (stop_requested()) {
      state_->stop_requested.store(false);
      result = kStopped;
      break;
    }
    const auto now = Clock::now();
    const auto wait = deadline > now ? deadline - now : Clock::duration::zero();
    const bool handled = RunPass(mode, wait, return_after_source, stop_requested);
    // A stop asked for by what this run handled belongs to this run.
    if (stop_requested()) {
      state_->stop_requested.store(false);
      result = kStopped;
      break;
    }
    if (handled && return_after_source) {
      result = kHandledSource;
      break;
    }
    if (Clock::now() >= deadline) break;
  }
  state_->depth.fetch_sub(1);
  return result;
}

}  // namespace platform
