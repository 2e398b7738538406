#include "MainRunLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <glib-unix.h>
#include <glib.h>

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

// GLib iterations in one pass of RunOnePass at most.
constexpr int kPassIterations = 8;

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
  // A run of the loop on the main thread: its mode, its nesting level, and
  // whether it ends after the first thing it handled.
  struct Run {
    std::string mode;
    int level;
    bool return_after_source;
  };

  mutable std::mutex lock;
  std::deque<Task> tasks;
  std::map<TimerId, Timer> timers;
  TimerId next_timer = 1;

  // Main thread only. What a pass that returned early left of its batch:
  // older than anything in `tasks`, so it runs first.
  std::deque<Task> batch;
  std::map<SourceId, GSource*> sources;
  SourceId next_source = 1;
  std::map<int, Task> signal_handlers;
  std::vector<Run> runs;
  // Bumped for every task, timer and descriptor this loop handled.
  std::uint64_t handled = 0;

  std::atomic<int> depth{0};
  // One flag, not a count: stops asked for before a run returns are one stop
  // and must not end the next run as well.
  std::atomic<bool> stop_requested{false};
  GSource* source = nullptr;
};

namespace {

// Tasks and timers reach GLib's default main context through one source, so
// whoever iterates that context (this loop, GTK, the web engine's own loop in
// its processes) serves them.
struct LoopSource {
  GSource base;
  MainRunLoop* loop;
};

}  // namespace

MainRunLoop& MainRunLoop::Get() {
  // Never destroyed: threads may still post while the process exits.
  static MainRunLoop* loop = new MainRunLoop();
  return *loop;
}

bool MainRunLoop::IsMainThread() { return std::this_thread::get_id() == g_main_thread; }

MainRunLoop::MainRunLoop() : state_(new State) {
  static GSourceFuncs funcs = {
      [](GSource* source, gint* timeout) -> gboolean {
        return reinterpret_cast<LoopSource*>(source)->loop->Prepare(timeout);
      },
      [](GSource* source) -> gboolean {
        gint timeout = 0;
        return reinterpret_cast<LoopSource*>(source)->loop->Prepare(&timeout);
      },
      [](GSource* source, GSourceFunc, gpointer) -> gboolean {
        reinterpret_cast<LoopSource*>(source)->loop->Dispatch();
        return G_SOURCE_CONTINUE;
      },
      nullptr, nullptr, nullptr};
  GSource* source = g_source_new(&funcs, sizeof(LoopSource));
  reinterpret_cast<LoopSource*>(source)->loop = this;
  g_source_set_name(source, "platform main run loop");
  // A task may run the loop again (a modal run); its source must serve it.
  g_source_set_can_recurse(source, TRUE);
  g_source_attach(source, g_main_context_default());
  state_->source = source;
}

MainRunLoop::~MainRunLoop() {
  g_source_destroy(state_->source);
  g_source_unref(state_->source);
}

void MainRunLoop::WakeUp() { g_main_context_wakeup(g_main_context_default()); }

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
  GSource* source = g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  auto* task = new Task(std::move(on_readable));
  GUnixFDSourceFunc on_ready = [](gint, GIOCondition, gpointer data) -> gboolean {
    // A copy: the task may remove its own source.
    Task run = *static_cast<Task*>(data);
    run();
    ++Get().state_->handled;
    return G_SOURCE_CONTINUE;
  };
  // GLib calls a descriptor source's callback with its own signature.
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(on_ready)),
                        task, [](gpointer data) { delete static_cast<Task*>(data); });
  g_source_attach(source, g_main_context_default());
  state_->sources[id] = source;
  return id;
}

void MainRunLoop::RemoveFdSource(SourceId id) {
  auto it = state_->sources.find(id);
  if (it == state_->sources.end()) return;
  g_source_destroy(it->second);
  g_source_unref(it->second);
  state_->sources.erase(it);
}

void MainRunLoop::AddSignalHandler(int sig, Task handler) {
  if (g_signal_pipe[0] < 0) {
    if (pipe2(g_signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    // Handlers run as tasks, not inside this source: a handler that runs a
    // nested loop must still hear the next signal, and GLib does not
    // dispatch a source again while it is being dispatched.
    AddFdSource(g_signal_pipe[0], [this] {
      unsigned char byte;
      while (read(g_signal_pipe[0], &byte, 1) == 1) {
        auto it = state_->signal_handlers.find(byte);
        if (it != state_->signal_handlers.end() && it->second) Post(it->second);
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

bool MainRunLoop::StopRequestedForInnermostRun() const {
  return state_->stop_requested.load() && !state_->runs.empty() &&
         state_->depth.load() == state_->runs.back().level;
}

const std::string& MainRunLoop::CurrentMode() const {
  static const std::string kDefault = kDefaultRunLoopMode;
  return state_->runs.empty() ? kDefault : state_->runs.back().mode;
}

// Ready when tasks wait or a timer of the current mode is due; else the wait
// until the next such timer.
bool MainRunLoop::Prepare(int* timeout_ms) {
  State& s = *state_;
  const std::string& mode = CurrentMode();
  std::lock_guard<std::mutex> guard(s.lock);
  *timeout_ms = -1;
  if (!s.batch.empty() || !s.tasks.empty()) {
    *timeout_ms = 0;
    return true;
  }
  const auto now = Clock::now();
  Clock::duration wait = Clock::duration::max();
  for (const auto& entry : s.timers) {
    if (!ModeMatches(entry.second.modes, mode)) continue;
    wait = std::min(wait, std::max(Clock::duration::zero(), entry.second.due - now));
  }
  if (wait == Clock::duration::max()) return false;
  if (wait == Clock::duration::zero()) {
    *timeout_ms = 0;
    return true;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
  const bool rounds_up = std::chrono::milliseconds(ms) < wait;
  *timeout_ms = static_cast<int>(std::min<long long>(ms + (rounds_up ? 1 : 0), 1000LL * 3600));
  return false;
}

// Tasks queued before the pass, then timers due when it began.
void MainRunLoop::Dispatch() {
  State& s = *state_;
  const bool return_after_source = !s.runs.empty() && s.runs.back().return_after_source;
  const std::string mode = CurrentMode();
  auto should_return = [&] { return return_after_source || StopRequestedForInnermostRun(); };

  if (s.batch.empty()) {
    std::lock_guard<std::mutex> guard(s.lock);
    s.batch.swap(s.tasks);
  }
  bool handled = false;
  // A task may run the loop again, which takes from the same batch.
  while (!s.batch.empty()) {
    MainRunLoop::Task task = std::move(s.batch.front());
    s.batch.pop_front();
    task();
    ++s.handled;
    handled = true;
    // The rest stays in the batch, in order, ahead of anything posted since.
    if (should_return() && !s.batch.empty()) return;
  }
  if (handled && should_return()) return;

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
    ++s.handled;
    if (should_return()) return;
  }
}

bool MainRunLoop::RunOnePass(const std::string& mode) {
  State& s = *state_;
  s.runs.push_back(State::Run{mode, s.depth.load(), false});
  const std::uint64_t before = s.handled;
  // One GLib iteration serves only the highest priority that is ready (the
  // engine's and GTK's sources may outrank the loop's own), so a few more
  // serve the rest of what is ready now; bounded, since a source can be
  // ready again at once.
  bool dispatched = false;
  for (int i = 0; i < kPassIterations; ++i) {
    if (!g_main_context_iteration(g_main_context_default(), FALSE)) break;
    dispatched = true;
  }
  s.runs.pop_back();
  return dispatched || s.handled != before;
}

// One iteration of GLib's loop that waits at most `wait`; true when this
// loop or another source of the context handled something.
bool MainRunLoop::Iterate(Clock::duration wait) {
  State& s = *state_;
  const std::uint64_t before = s.handled;
  bool timed_out = false;
  GSource* limit = nullptr;
  if (wait != Clock::duration::max()) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    const bool rounds_up = std::chrono::milliseconds(ms) < wait;
    limit = g_timeout_source_new(
        static_cast<guint>(std::min<long long>(ms + (rounds_up ? 1 : 0), 1000LL * 3600)));
    g_source_set_callback(
        limit,
        [](gpointer data) -> gboolean {
          *static_cast<bool*>(data) = true;
          return G_SOURCE_REMOVE;
        },
        &timed_out, nullptr);
    g_source_attach(limit, g_main_context_default());
  }
  const bool dispatched = g_main_context_iteration(g_main_context_default(), TRUE);
  if (limit) {
    g_source_destroy(limit);
    g_source_unref(limit);
  }
  return s.handled != before || (dispatched && !timed_out);
}

void MainRunLoop::Run(const std::string& mode) {
  State& s = *state_;
  const int level = s.depth.fetch_add(1) + 1;
  s.runs.push_back(State::Run{mode, level, false});
  while (!StopRequestedForInnermostRun()) Iterate(Clock::duration::max());
  s.runs.pop_back();
  s.stop_requested.store(false);
  s.depth.fetch_sub(1);
}

MainRunLoop::RunResult MainRunLoop::RunInMode(const std::string& mode, double seconds,
                                              bool return_after_source) {
  State& s = *state_;
  const auto deadline = Clock::now() + SecondsToDuration(seconds);
  const int level = s.depth.fetch_add(1) + 1;
  s.runs.push_back(State::Run{mode, level, return_after_source});
  RunResult result = kTimedOut;
  for (;;) {
    if (StopRequestedForInnermostRun()) {
      s.stop_requested.store(false);
      result = kStopped;
      break;
    }
    const auto now = Clock::now();
    const auto wait = deadline > now ? deadline - now : Clock::duration::zero();
    const bool handled = Iterate(wait);
    // A stop asked for by what this run handled belongs to this run.
    if (StopRequestedForInnermostRun()) {
      s.stop_requested.store(false);
      result = kStopped;
      break;
    }
    if (handled && return_after_source) {
      result = kHandledSource;
      break;
    }
    if (Clock::now() >= deadline) break;
  }
  s.runs.pop_back();
  s.depth.fetch_sub(1);
  return result;
}

}  // namespace platform
