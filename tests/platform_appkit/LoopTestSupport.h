// Helpers for tests that run the process's main loop.
#pragma once

#include <chrono>
#include <functional>

#include "MainRunLoop.h"

namespace platform_test {

// Runs the main loop (default mode unless given) until `done` holds or
// `limit` passes; true when `done` held.
inline bool RunLoopUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(10),
                         const std::string& mode = platform::kDefaultRunLoopMode) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    platform::MainRunLoop::Get().RunInMode(mode, 0.01, true);
  }
  return true;
}

// Runs Run() with a watchdog timer that stops it after `limit`; true when
// something else stopped it first.
inline bool RunLoopWithWatchdog(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  bool fired = false;
  auto& loop = platform::MainRunLoop::Get();
  const auto watchdog = loop.AddTimer(std::chrono::duration<double>(limit).count(), 0, [&] {
    fired = true;
    loop.Stop();
  });
  loop.Run();
  loop.CancelTimer(watchdog);
  return !fired;
}

}  // namespace platform_test
