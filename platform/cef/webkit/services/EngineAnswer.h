// For the test hooks, which answer at once: starts an engine call on the
// main loop and waits for its answer. On the main thread it runs the loop
// meanwhile; from other threads it waits for the main loop to run it.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "MainRunLoop.h"

namespace cef_webkit {

class EngineAnswer {
 public:
  template <typename T>
  using Start = std::function<void(std::function<void(T)>)>;

  // `fallback` when no answer comes within the time.
  template <typename T>
  static T Wait(Start<T> start, T fallback) {
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> answer = promise->get_future();
    auto begin = [start, promise] {
      start([promise](T value) { promise->set_value(std::move(value)); });
    };
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    if (platform::MainRunLoop::IsMainThread()) {
      begin();
      while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > deadline) return fallback;
        RunOnePass();
      }
      return answer.get();
    }
    platform::MainRunLoop::Get().Post(begin);
    if (answer.wait_until(deadline) != std::future_status::ready) return fallback;
    return answer.get();
  }

 private:
  static constexpr std::chrono::seconds kTimeout{10};

  static void RunOnePass() {
    platform::MainRunLoop::Get().RunOnePass();
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
};

}  // namespace cef_webkit
