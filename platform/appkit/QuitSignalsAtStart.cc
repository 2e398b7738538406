// Linked into the main program itself, not into the shared AppKit library:
// the system's quit signals are held back from before the program's own code
// runs until its application object routes them (RouteQuitSignals), so one
// that arrives during start-up quits the program the usual way instead of
// killing it. A constructor rather than a call in main keeps the program's
// code unaware of the platform and runs ahead of its static initialisers;
// programs that never route the signals (the helper, the tools) keep the
// system's default.
#include <pthread.h>
#include <signal.h>

namespace {

sigset_t QuitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

// A forked child is not the application: whatever thread forked it, it
// starts with the default handling of the quit signals.
void ResetQuitSignalsInChild() {
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  const sigset_t quit = QuitSignals();
  pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

__attribute__((constructor(101))) void HoldQuitSignalsBack() {
  const sigset_t quit = QuitSignals();
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);
  pthread_atfork(nullptr, nullptr, ResetQuitSignalsInChild);
}

}  // namespace
