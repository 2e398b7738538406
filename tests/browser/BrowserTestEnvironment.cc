/*
 * Starts CEF once per test process, when the first suite needs it, and lets the tests drive its
 * message loop by hand. The flag g_initialized links both ends: suite setup sets it after a
 * successful start, and the global teardown shuts CEF down only while it is set. Tasks posted
 * through the fake loop run when a test pumps.
 */
#include "BrowserTestEnvironment.h"

#include <stdlib.h>

#include <chrono>
#include <string>

#include "include/cef_app.h"

namespace browser_test {

namespace {

bool g_initialized = false;

class FrameworkShutdown : public testing::Environment {
 public:
  void TearDown() override {
    if (g_initialized) CefShutdown();
    g_initialized = false;
  }
};

const testing::Environment* const kShutdown =
    testing::AddGlobalTestEnvironment(new FrameworkShutdown());

}  // namespace

void FakeMainLoop::PostTask(CefRefPtr<CefTask> task) { CefPostTask(TID_UI, task); }

bool FakeMainLoop::RunsTasksOnCurrentThread() const {
  return std::this_thread::get_id() == thread_;
}

void BrowserTest::SetUpTestSuite() {
  vantir_test::FrameworkTest::SetUpTestSuite();
  // Later suites reuse the running framework, since CEF can't be initialized a second time in one
  // process.
  if (g_initialized) return;
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.browser_subprocess_path =
      VANTIR_BUNDLE_DIR "/Contents/Frameworks/Vantir Helper.app/Contents/MacOS/Vantir Helper";
  const char* home = getenv("HOME");
  settings.log_file = std::string(home ? home : "/tmp") + "/browser_tests.log";
  char program[] = "browser_tests";
  char* argv[] = {program, nullptr};
  g_initialized = CefInitialize(CefMainArgs(1, argv), settings, nullptr, nullptr);
  ASSERT_TRUE(g_initialized);
}

bool BrowserTest::PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The condition is tested before the clock, so one that already holds succeeds without any
  // pumping.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CefDoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void BrowserTest::PumpPending() {
  for (int i = 0; i < 20; ++i) CefDoMessageLoopWork();
}

}  // namespace browser_test
