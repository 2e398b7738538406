#include "QuitSignals.h"

#include <signal.h>

#include <cstdlib>
#include <string>

#include "AppKit/NSApplication.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSNotification.h"
#include "MainRunLoop.h"
#include "PlatformLog.h"

namespace platform {
namespace {

const int kQuitSignals[] = {SIGTERM, SIGINT};

// How long the windows have to close through their own handshake once the
// system asked the program to quit: a page that never answers must not keep
// it alive.
constexpr double kForcedQuitDelaySeconds = 5.0;

struct QuitState {
  int received = 0;
  bool forcing = false;
};

QuitState& State() {
  static QuitState state;
  return state;
}

// Ends the program as the application's own terminate does, without asking
// the windows again.
void ForceQuit(const char* why) {
  QuitState& state = State();
  if (state.forcing) return;
  state.forcing = true;
  LogPlatformError("AppKit", std::string("quit signal: ") + why + "; ending without the windows");
  if (NSApplication* app = NSApp) {
    if (NSApplicationDelegate* delegate = app->delegate()) {
      NSAutoreleasePool* pool = new NSAutoreleasePool;
      delegate->applicationWillTerminate(
          NSNotification::notificationWithName_object(NSApplicationWillTerminateNotification, app));
      pool->release();
    }
  }
  std::exit(0);
}

void Terminate() {
  NSApplication* app = NSApp;
  if (app == nullptr) return;
  app->retain();
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  app->terminate(nil);
  pool->release();
  app->release();
}

void OnQuitSignal(int sig) {
  QuitState& state = State();
  ++state.received;
  if (state.forcing) {
    // The forced end itself hangs: the system's default answer.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  if (state.received > 1) {
    ForceQuit("asked again");
    return;
  }
  // Every mode: a modal run must not hold the deadline off. A second signal
  // while terminate runs a nested loop lands in the branch above.
  MainRunLoop::Get().AddTimer(
      kForcedQuitDelaySeconds, 0, [] { ForceQuit("the windows did not close in time"); });
  Terminate();
}

}  // namespace

void RouteQuitSignals() {
  static bool routed = false;
  if (routed) return;
  routed = true;
  sigset_t quit;
  sigemptyset(&quit);
  for (int sig : kQuitSignals) {
    MainRunLoop::Get().AddSignalHandler(sig, [sig] { OnQuitSignal(sig); });
    sigaddset(&quit, sig);
  }
  pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

}  // namespace platform
