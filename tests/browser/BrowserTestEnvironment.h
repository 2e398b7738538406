// A started framework and a main loop that the tests pump themselves.
#pragma once

#include <functional>
#include <thread>

#include "FrameworkFixture.h"
#include "MainMessageLoop.h"

namespace browser_test {

// Counts quits instead of ending anything; tasks go to the framework's UI queue.
class FakeMainLoop : public client::MainMessageLoop {
 public:
  int Run() override { return 0; }
  void Quit() override { ++quit_count_; }
  void PostTask(CefRefPtr<CefTask> task) override;
  bool RunsTasksOnCurrentThread() const override;

  int quit_count() const { return quit_count_; }

 private:
  std::thread::id thread_ = std::this_thread::get_id();
  int quit_count_ = 0;
};

class BrowserTest : public vantir_test::FrameworkTest {
 protected:
  static void SetUpTestSuite();

  // Runs UI work until `done` holds; false after a generous time-out.
  static bool PumpUntil(const std::function<bool()>& done);
  // Runs whatever UI work is queued now.
  static void PumpPending();

  FakeMainLoop loop_;
};

}  // namespace browser_test
