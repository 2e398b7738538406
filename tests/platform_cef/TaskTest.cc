/*
 * Checks that posted tasks run on the right thread, in the right order and at the right time, and
 * that posting keeps its promises about object lifetime, pump requests and message loops. Tasks
 * write into a Journal, which stamps each label with the thread and time; the test waits for the
 * expected number of entries and then compares them. UI tasks run on the main thread, which is
 * also the test's thread, so they make progress only while the test pumps or runs the loop.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CefTestSupport.h"
#include "LifecycleEnvironment.h"
#include "gtest/gtest.h"
#include "include/base/cef_ref_counted.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

// A steady clock cannot be set back or forward, so changes to the system time do not disturb the
// delay checks.
typedef std::chrono::steady_clock Clock;

// Which of the three threads a task found itself on.
struct Placement {
  bool ui;
  bool io;
  bool file;
  bool operator==(const Placement& other) const {
    return ui == other.ui && io == other.io && file == other.file;
  }
};

// Asks about all three threads, so a thread that answers to two names, or to none, shows up as
// well.
Placement Here() { return Placement{CefCurrentlyOn(TID_UI), CefCurrentlyOn(TID_IO), CefCurrentlyOn(TID_FILE)}; }

struct Entry {
  std::string label;
  Placement placement;
  Clock::time_point when;
};

// Collects entries from several threads under one lock. Readers receive copies and so never hold
// the lock while they look through them.
class Journal {
 public:
  void Add(const std::string& label) {
    std::lock_guard<std::mutex> guard(lock_);
    // Place and time are taken under the lock on the task's own thread, so the order of entries
    // agrees with their times.
    entries_.push_back(Entry{label, Here(), Clock::now()});
  }
  size_t Size() {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
  }
  std::vector<Entry> Entries() {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_;
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    // Goes through Entries and takes no lock itself; the mutex is not recursive, and holding it
    // here would block on the inner call.
    for (const Entry& entry : Entries()) labels.push_back(entry.label);
    return labels;
  }

 private:
  std::mutex lock_;
  std::vector<Entry> entries_;
};

// The label is taken by value, so a task has its own text and does not depend on the poster's
// string.
void Record(Journal* journal, std::string label) { journal->Add(label); }

bool WaitForEntries(Journal* journal, size_t count) {
  // Returns at the given count or more, so a surplus entry is caught by the comparison that
  // follows, not by the wait.
  return cef_test::WaitUntil([journal, count] { return journal->Size() >= count; }, true);
}

struct ThreadCase {
  const char* name;
  CefThreadId id;
  Placement placement;
};

// The user-blocking file id is expected to land on the same thread as the plain file id, so both
// have the same placement.
const ThreadCase kThreadCases[] = {
    {"ui", TID_UI, {true, false, false}},
    {"io", TID_IO, {false, true, false}},
    {"file", TID_FILE, {false, false, true}},
    {"file_user_blocking", TID_FILE_USER_BLOCKING, {false, false, true}},
};

class PerThreadTest : public testing::TestWithParam<ThreadCase> {};

TEST_P(PerThreadTest, TasksRunOnTheirThreadInPostingOrder) {
  const ThreadCase& c = GetParam();
  Journal journal;
  std::vector<std::string> expected;
  for (int i = 0; i < 50; ++i) {
    expected.push_back(std::to_string(i));
    // The journal is a local that the tasks point to, so the test waits for all 50 before it
    // returns.
    ASSERT_TRUE(CefPostTask(c.id, base::Bind(&Record, &journal, expected.back())));
  }
  ASSERT_TRUE(WaitForEntries(&journal, expected.size()));
  EXPECT_EQ(expected, journal.Labels());
  for (const Entry& entry : journal.Entries()) EXPECT_TRUE(entry.placement == c.placement);
  // The test itself runs on the UI thread, so among the cases only the UI id matches here.
  EXPECT_EQ(c.id == TID_UI, CefCurrentlyOn(c.id));
}

TEST_P(PerThreadTest, DelayedTasksRunWhenDueAndNotBefore) {
  const ThreadCase& c = GetParam();
  Journal journal;
  // Taken before the posts. A later reading could make a punctual task look early.
  const Clock::time_point posted = Clock::now();
  // Posted in the reverse of the due order, so running by order of posting would fail.
  ASSERT_TRUE(CefPostDelayedTask(c.id, base::Bind(&Record, &journal, "late"), 300));
  ASSERT_TRUE(CefPostDelayedTask(c.id, base::Bind(&Record, &journal, "soon"), 100));
  // A negative delay counts as none: this task runs ahead of "now" because it was posted first.
  ASSERT_TRUE(CefPostDelayedTask(c.id, base::Bind(&Record, &journal, "negative"), -5));
  ASSERT_TRUE(CefPostTask(c.id, base::Bind(&Record, &journal, "now")));
  ASSERT_TRUE(WaitForEntries(&journal, 4));
  EXPECT_EQ(std::vector<std::string>({"negative", "now", "soon", "late"}), journal.Labels());
  const std::vector<Entry> entries = journal.Entries();
  // The indexes rely on the order just checked: 2 is "soon" and 3 is "late". No upper limit is
  // set, so a slow machine does not fail the test.
  EXPECT_GE(entries[2].when - posted, std::chrono::milliseconds(100));
  EXPECT_GE(entries[3].when - posted, std::chrono::milliseconds(300));
  for (const Entry& entry : entries) EXPECT_TRUE(entry.placement == c.placement);
}

INSTANTIATE_TEST_SUITE_P(Threads, PerThreadTest, testing::ValuesIn(kThreadCases),
                         [](const testing::TestParamInfo<ThreadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(TaskTest, PostsFromManyThreadsKeepEachPostersOrder) {
  const CefThreadId targets[] = {TID_UI, TID_IO, TID_FILE};
  constexpr int kPosters = 4;
  constexpr int kTasksEach = 100;
  std::map<CefThreadId, Journal> journals;
  // Creates the entries before the threads start. Later lookups then insert nothing, so the
  // posters can share the map, and the addresses of its journals stay fixed.
  for (CefThreadId target : targets) journals[target];
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&journals, &targets, p] {
      for (int i = 0; i < kTasksEach; ++i) {
        for (CefThreadId target : targets) {
          CefPostTask(target, base::Bind(&Record, &journals[target],
                                         std::to_string(p) + ":" + std::to_string(i)));
        }
      }
    });
  }
  for (auto& poster : posters) poster.join();
  for (CefThreadId target : targets) {
    Journal& journal = journals[target];
    // Four posters with 100 tasks each make 400 entries for each thread.
    ASSERT_TRUE(WaitForEntries(&journal, kPosters * kTasksEach)) << target;
    // Holds the next index expected from each poster. Posters may interleave freely, but "2:17" is
    // accepted only right after "2:16" among poster 2's labels, which also catches lost and
    // doubled tasks.
    std::vector<int> next(kPosters, 0);
    for (const std::string& label : journal.Labels()) {
      const int poster = std::stoi(label.substr(0, label.find(':')));
      const int index = std::stoi(label.substr(label.find(':') + 1));
      EXPECT_EQ(next[poster], index) << "thread " << target << " poster " << poster;
      next[poster] = index + 1;
    }
  }
}

void PostUiFromHere(Journal* journal) {
  CefPostTask(TID_UI, base::Bind(&Record, journal, "from io"));
}

TEST(TaskTest, ExternalPumpHearsOfEveryUiPost) {
  cef_test::RecordingApp* app = cef_test::App();
  // Throws away requests left over from earlier tests, so the counts below start at zero.
  app->TakePumpRequests();
  Journal journal;

  ASSERT_TRUE(CefPostTask(TID_IO, base::Bind(&Record, &journal, "io only")));
  ASSERT_TRUE(CefPostTask(TID_UI, base::Bind(&Record, &journal, "now")));
  ASSERT_TRUE(CefPostDelayedTask(TID_UI, base::Bind(&Record, &journal, "later"), 250));
  std::vector<cef_test::RecordingApp::PumpRequest> requests = app->TakePumpRequests();
  // Three posts give two requests, because a post to the IO thread does not concern the UI pump.
  ASSERT_EQ(2U, requests.size());
  EXPECT_EQ(0, requests[0].delay_ms);
  EXPECT_EQ(250, requests[1].delay_ms);
  // The hook is called on the thread that posts, before the post returns.
  EXPECT_EQ(std::this_thread::get_id(), requests[0].thread);

  ASSERT_TRUE(CefPostTask(TID_IO, base::Bind(&PostUiFromHere, &journal)));
  // The four entries are "io only", "now", "later" and "from io", so this wait also lasts out the
  // 250 ms delay.
  ASSERT_TRUE(WaitForEntries(&journal, 4));
  requests = app->TakePumpRequests();
  // Running the tasks asked for nothing more; the one request comes from the post made on the IO
  // thread, and on that thread.
  ASSERT_EQ(1U, requests.size());
  EXPECT_EQ(0, requests[0].delay_ms);
  EXPECT_NE(std::this_thread::get_id(), requests[0].thread);
}

// Reports, through outside flags, when it ran and where it died.
class Probe : public base::RefCountedThreadSafe<Probe> {
 public:
  Probe(std::atomic<int>* ran, std::atomic<int>* destroyed) : ran_(ran), destroyed_(destroyed) {}
  // 1 stands for the FILE thread and 2 for another one; the flags start at 0 for not yet.
  void Run() { *ran_ = CefCurrentlyOn(TID_FILE) ? 1 : 2; }

 private:
  friend class base::RefCountedThreadSafe<Probe>;
  ~Probe() { *destroyed_ = CefCurrentlyOn(TID_FILE) ? 1 : 2; }
  std::atomic<int>* ran_;
  std::atomic<int>* destroyed_;
};

// Occupies the FILE thread, so a task posted behind it cannot run until the test opens the gate.
void WaitForGate(std::atomic<bool>* gate) {
  cef_test::WaitUntil([gate] { return gate->load(); });
}

TEST(TaskTest, BoundCountedObjectLivesUntilItsTaskRuns) {
  std::atomic<bool> gate{false};
  std::atomic<int> ran{0};
  std::atomic<int> destroyed{0};
  ASSERT_TRUE(CefPostTask(TID_FILE, base::Bind(&WaitForGate, &gate)));
  scoped_refptr<Probe> probe = new Probe(&ran, &destroyed);
  // Binding a plain pointer to a counted object takes a reference, which is all that keeps the
  // probe alive once the test drops its own.
  ASSERT_TRUE(CefPostTask(TID_FILE, base::Bind(&Probe::Run, probe.get())));
  probe = nullptr;
  // Meaningful because the gate is still closed: the bound call cannot have run yet.
  EXPECT_EQ(0, destroyed.load());
  gate = true;
  ASSERT_TRUE(cef_test::WaitUntil([&destroyed] { return destroyed != 0; }));
  EXPECT_EQ(1, ran.load());
  EXPECT_EQ(1, destroyed.load()) << "released on the thread that ran it";
}

TEST(TaskTest, UnretainedObjectIsNotHeldByItsTask) {
  std::atomic<bool> gate{false};
  std::atomic<int> ran{0};
  std::atomic<int> destroyed{0};
  ASSERT_TRUE(CefPostTask(TID_FILE, base::Bind(&WaitForGate, &gate)));
  scoped_refptr<Probe> probe = new Probe(&ran, &destroyed);
  // Unretained turns that reference off, so the count stays at one and the caller has to keep the
  // probe alive until the task has run.
  ASSERT_TRUE(CefPostTask(TID_FILE, base::Bind(&Probe::Run, base::Unretained(probe.get()))));
  EXPECT_TRUE(probe->HasOneRef());
  gate = true;
  // Must come before the probe is dropped, since the task uses the object through a bare pointer.
  ASSERT_TRUE(cef_test::WaitUntil([&ran] { return ran != 0; }));
  EXPECT_EQ(0, destroyed.load());
  probe = nullptr;
  EXPECT_EQ(2, destroyed.load()) << "released here, on the main thread";
}

TEST(TaskTest, TasksForAbsentThreadsAreRefused) {
  Journal journal;
  EXPECT_FALSE(CefPostTask(TID_RENDERER, base::Bind(&Record, &journal, "x")));
  // An id that matches no thread is refused in the same way as the renderer thread, which this
  // process does not have.
  EXPECT_FALSE(CefPostTask(static_cast<CefThreadId>(77), base::Bind(&Record, &journal, "x")));
  EXPECT_FALSE(CefCurrentlyOn(TID_RENDERER));
  // A null task is refused even for a thread that exists.
  EXPECT_FALSE(CefPostTask(TID_UI, CefRefPtr<CefTask>()));
}

struct LoopState {
  std::atomic<bool> returned{false};
  std::atomic<bool> watchdog_fired{false};
};

void Quit() { CefQuitMessageLoop(); }
void QuitFromIo() { CefPostTask(TID_IO, base::Bind(&Quit)); }
// If the loop has already returned there is nothing to rescue, and quitting now could end some
// later loop instead.
void Watchdog(LoopState* state) {
  if (state->returned) return;
  state->watchdog_fired = true;
  CefQuitMessageLoop();
}

TEST(TaskTest, RunMessageLoopReturnsWhenQuitFromAnotherThread) {
  static LoopState state;  // the watchdog may outlive the test
  // The quit starts from a UI task, which runs once the main thread works through its queue. The
  // request to quit thus comes from the IO thread while the loop is running.
  ASSERT_TRUE(CefPostTask(TID_UI, base::Bind(&QuitFromIo)));
  // Ends the loop after 20 seconds if the quit is lost, so the test fails instead of hanging.
  ASSERT_TRUE(CefPostDelayedTask(TID_UI, base::Bind(&Watchdog, &state), 20000));
  CefRunMessageLoop();
  // Tells a watchdog that fires later that its job is done.
  state.returned = true;
  EXPECT_FALSE(state.watchdog_fired);
}

TEST(TaskTest, DoMessageLoopWorkRunsWhatIsReadyWithoutWaiting) {
  static Journal journal;  // the delayed task may outlive the test
  ASSERT_TRUE(CefPostDelayedTask(TID_UI, base::Bind(&Record, &journal, "much later"), 60000));
  ASSERT_TRUE(CefPostTask(TID_UI, base::Bind(&Record, &journal, "ready")));
  CefDoMessageLoopWork();
  // The delayed task was posted first but is not due for 60 seconds, so one call runs "ready" and
  // returns without waiting for the other.
  EXPECT_EQ(std::vector<std::string>({"ready"}), journal.Labels());
}

}  // namespace
