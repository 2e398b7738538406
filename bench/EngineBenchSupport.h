// What the benchmarks that drive the real engine share: a home of their
// own, the engine started with the helper program, a page on disk, and the
// main loop run until what they wait for holds.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ClientAppBrowser.h"
#include "MainMessageLoopStd.h"
#include "MainRunLoop.h"
#include "include/cef_app.h"

namespace bench_support {

// Runs the main loop, blocked in it between sources, until `condition`.
// `one_source_a_run` returns from each run after one source; otherwise a
// run goes through all the sources that are ready, as the program's does.
inline bool RunLoopUntil(const std::function<bool()>& condition, bool one_source_a_run,
                         int timeout_ms = 60000) {
  platform::MainRunLoop& loop = platform::MainRunLoop::Get();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    const double left =
        std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    loop.RunInMode(platform::kDefaultRunLoopMode, left, one_source_a_run);
  }
  return true;
}

// A new folder "/tmp/<prefix>-XXXXXX"; empty when none could be made.
inline std::string NewFolder(const std::string& prefix) {
  std::string path = "/tmp/" + prefix + "-XXXXXX";
  return mkdtemp(&path[0]) ? path : std::string();
}

// HOME in a new folder, so the engine's files are this run's own.
inline void UseNewHome(const std::string& prefix) {
  setenv("HOME", NewFolder(prefix).c_str(), 1);
}

// `html` as "bench.html" in a new folder; its file address.
inline std::string WritePage(const std::string& prefix, const std::string& html) {
  const std::string page = NewFolder(prefix) + "/bench.html";
  std::ofstream(page) << html;
  return "file://" + page;
}

// The engine started as the program named `name` starts it, with the helper
// program as its subprocess; `loop` is the main loop it posts to.
inline bool InitializeEngine(const char* name, std::unique_ptr<client::MainMessageLoopStd>* loop) {
  // The engine may keep the arguments for as long as it runs.
  static std::string* arg0 = new std::string(name);
  static char* argv[] = {&(*arg0)[0], nullptr};
  CefSettings settings;
  settings.no_sandbox = true;
  settings.browser_subprocess_path = VANTIR_HELPER_PATH;
  loop->reset(new client::MainMessageLoopStd());
  return CefInitialize(CefMainArgs(1, argv), settings, new client::ClientAppBrowser(), nullptr);
}

}  // namespace bench_support
