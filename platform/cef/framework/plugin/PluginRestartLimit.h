// How often a plug-in whose process died is started again: a plug-in that
// crashes at once would otherwise be restarted in a loop. Not thread-safe:
// the broker uses it under its lock.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>

namespace cef_framework {

class PluginRestartLimit {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kRestarts = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // Whether the plug-in at `path` may be restarted at `now`; a yes counts.
  bool Allow(const std::string& path, Clock::time_point now) {
    std::deque<Clock::time_point>& times = restarts_[path];
    while (!times.empty() && now - times.front() >= kWindow) times.pop_front();
    if (static_cast<int>(times.size()) >= kRestarts) return false;
    times.push_back(now);
    return true;
  }

 private:
  std::map<std::string, std::deque<Clock::time_point>> restarts_;
};

}  // namespace cef_framework
