#include "BusErrorGuard.h"

#include <setjmp.h>
#include <signal.h>

#include <cstdint>
#include <mutex>

namespace bus_error_guard {

namespace {

const size_t kMaxRanges = 4;

struct GuardState {
  bool active = false;
  sigjmp_buf jump;
  Range ranges[kMaxRanges];
  size_t count = 0;
};

// Initial-exec, so that the handler reads it without the allocation a
// lazily set-up TLS block could need inside a signal handler.
__attribute__((tls_model("initial-exec"))) thread_local GuardState* t_guard = nullptr;

struct sigaction g_previous;
std::once_flag g_installed;

bool Covers(const GuardState& guard, const void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  for (size_t i = 0; i < guard.count; ++i) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(guard.ranges[i].begin);
    if (at >= begin && at - begin < guard.ranges[i].length) return true;
  }
  return false;
}

// A fault that is not ours goes where it would have gone without us.
void PassOn(int signal_number, siginfo_t* info, void* context) {
  if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
    g_previous.sa_sigaction(signal_number, info, context);
    return;
  }
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal_number);
    return;
  }
  // Default action: ends the process once this handler returns (the raised
  // signal is blocked until then; a faulting access would also fault again).
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void OnBusError(int signal_number, siginfo_t* info, void* context) {
  GuardState* guard = t_guard;
  if (guard && guard->active && Covers(*guard, info->si_addr)) siglongjmp(guard->jump, 1);
  PassOn(signal_number, info, context);
}

void Install() {
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &g_previous);
}

// Keeps the jump target's frame alive while work runs: sigsetjmp must be
// called in a frame that is still active when the handler jumps.
__attribute__((noinline)) bool RunIn(GuardState* guard, void (*work)(void*), void* context) {
  if (sigsetjmp(guard->jump, 1) != 0) return false;
  work(context);
  return true;
}

}  // namespace

bool Run(const Range* ranges, size_t count, void (*work)(void*), void* context) {
  if (count > kMaxRanges || (t_guard && t_guard->active)) return false;
  std::call_once(g_installed, Install);
  GuardState guard;
  for (size_t i = 0; i < count; ++i) guard.ranges[i] = ranges[i];
  guard.count = count;
  t_guard = &guard;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  guard.active = true;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  const bool finished = RunIn(&guard, work, context);
  guard.active = false;
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  t_guard = nullptr;
  return finished;
}

}  // namespace bus_error_guard
