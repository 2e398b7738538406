// One walk through the framework's life: start, work left pending, shutdown,
// and what the program may still do afterwards.
#include <atomic>
#include <string>

#include "CefTestSupport.h"
#include "MainRunLoop.h"
#include "gtest/gtest.h"
#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/wrapper/cef_closure_task.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

// Written by tasks on several threads, so the counts are atomic. They must outlive the tasks that
// point to them.
struct Counters {
  std::atomic<int> runs{0};
  std::atomic<int> destroyed{0};
};

class CountedTask : public CefTask {
 public:
  explicit CountedTask(Counters* counters) : counters_(counters) {}
  void Execute() override { ++counters_->runs; }

 private:
  // Counts a task as gone whether it ran or was dropped, so dropped tasks can be told from leaked
  // ones.
  ~CountedTask() override { ++counters_->destroyed; }
  Counters* counters_;
  IMPLEMENT_REFCOUNTING(CountedTask);
};

// Adds no hooks; the test looks only at how many references to it exist.
class MinimalApp : public CefApp {
  IMPLEMENT_REFCOUNTING(MinimalApp);
};

void Nothing() {}

// The start value differs from the holding one, so the test can wait until a holder is really
// running.
enum HoldOutcome { kNotStarted, kHolding, kReleasedByShutdown, kTimedOut };

// Holds a worker thread until shutdown stops it, which shows as a refused
// post to that thread; the tasks queued behind the holder must never run.
void HoldUntilStopped(CefThreadId thread, std::atomic<int>* outcome) {
  *outcome = kHolding;
  // A poll that is accepted merely queues an empty task behind this one; the first refusal shows
  // that the thread has begun to stop. kTimedOut means no refusal came within the wait.
  const bool stopped =
      cef_test::WaitUntil([thread] { return !CefPostTask(thread, base::Bind(&Nothing)); });
  *outcome = stopped ? kReleasedByShutdown : kTimedOut;
}

const CefThreadId kThreads[] = {TID_UI, TID_IO, TID_FILE};

TEST(ShutdownTest, DropsPendingWorkAndRefusesLaterWork) {
  CefTestingLibraryLoader loader;
  ASSERT_TRUE(loader.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
  cef_test::TempDir log_dir;
  const std::string log_path = log_dir.path() + "/framework.log";
  CefRefPtr<CefApp> app = new MinimalApp();
  CefSettings settings;
  settings.log_file = log_path;
  char program[] = "Vantir";
  char* argv[] = {program, nullptr};
  ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), settings, app, nullptr));
  // The framework keeps a reference of its own while it is initialised.
  EXPECT_FALSE(app->HasOneRef());

  std::atomic<int> io_held{kNotStarted};
  std::atomic<int> file_held{kNotStarted};
  ASSERT_TRUE(CefPostTask(TID_IO, base::Bind(&HoldUntilStopped, TID_IO, &io_held)));
  ASSERT_TRUE(CefPostTask(TID_FILE, base::Bind(&HoldUntilStopped, TID_FILE, &file_held)));
  // Shutdown would drop a holder that was still queued, so both must be running before the test
  // goes on.
  ASSERT_TRUE(cef_test::WaitUntil([&] { return io_held != kNotStarted && file_held != kNotStarted; }));
  // Five rounds on three threads with one immediate and one delayed task make 30, the kEach * 6
  // checked below. The worker tasks wait behind the holders, and the UI tasks wait because the
  // main thread runs no loop here.
  Counters pending;
  constexpr int kEach = 5;
  for (int i = 0; i < kEach; ++i) {
    for (CefThreadId thread : kThreads) {
      ASSERT_TRUE(CefPostTask(thread, new CountedTask(&pending)));
      ASSERT_TRUE(CefPostDelayedTask(thread, new CountedTask(&pending), 60000));
    }
  }

  CefShutdown();
  // Running tasks finish before their thread is joined.
  EXPECT_EQ(kReleasedByShutdown, io_held.load());
  EXPECT_EQ(kReleasedByShutdown, file_held.load());
  EXPECT_EQ(0, pending.runs.load());
  EXPECT_EQ(kEach * 6, pending.destroyed.load()) << "every dropped task was released";
  EXPECT_TRUE(app->HasOneRef()) << "the framework let go of the application";
  // The global line goes away with the framework, although the library is still loaded.
  EXPECT_EQ(nullptr, CefCommandLine::GetGlobalCommandLine().get());

  // The loop still holds callbacks for the dropped UI tasks; they do nothing.
  for (int i = 0; i < 3; ++i) platform::MainRunLoop::Get().RunOnePass();
  EXPECT_EQ(0, pending.runs.load());

  // A refused post must still release its task. Three threads with two posts each make 6 destroyed
  // and none run.
  Counters late;
  for (CefThreadId thread : kThreads) {
    EXPECT_FALSE(CefPostTask(thread, new CountedTask(&late))) << thread;
    EXPECT_FALSE(CefPostDelayedTask(thread, new CountedTask(&late), 1)) << thread;
  }
  EXPECT_EQ(0, late.runs.load());
  EXPECT_EQ(6, late.destroyed.load());
  // The main thread still counts as the UI thread after shutdown, while the worker ids match no
  // longer.
  EXPECT_TRUE(CefCurrentlyOn(TID_UI));
  EXPECT_FALSE(CefCurrentlyOn(TID_IO));
  EXPECT_FALSE(CefCurrentlyOn(TID_FILE));

  // Once shut down, the framework does not start again in this process. The unchanged single
  // reference below shows that the refused call kept no hold on the app.
  EXPECT_FALSE(CefInitialize(CefMainArgs(1, argv), settings, app, nullptr));
  CefShutdown();
  CefDoMessageLoopWork();
  EXPECT_TRUE(app->HasOneRef());

  // Written once the log is closed, so the text must be absent from the file read next.
  cef_log::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__, "after the log was closed");
  const std::string log = cef_test::ReadFile(log_path);
  const size_t started = log.find("Initializing the browser framework");
  const size_t stopping = log.find("Shutting down the browser framework");
  const size_t stopped = log.find("Browser framework shut down");
  // The npos value is larger than any real position. A missing "stopping" text therefore fails the
  // second comparison, but a missing "stopped" text would pass it and needs its own check.
  EXPECT_NE(std::string::npos, started) << log;
  EXPECT_LT(started, stopping);
  EXPECT_LT(stopping, stopped);
  EXPECT_NE(std::string::npos, stopped);
  EXPECT_EQ(std::string::npos, log.find("after the log was closed"));
}

}  // namespace
