// The shared application: its class, run and stop, events, the delegate's
// answer to quitting, and the OS's quit signals reaching terminate.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "AppKit/AppKit.h"
#include "AppKitTesting.h"
#include "LoopTestSupport.h"
#include "PlatformJournal.h"
#include "gtest/gtest.h"

namespace {

using platform_test::RunLoopUntil;

// Notes the type of each event before passing it on to the base class. The start value differs
// from the key event the test posts, so a change proves delivery.
class TestApplication : public NSApplication {
 public:
  void sendEvent(NSEvent* event) override {
    last_event = event->type();
    NSApplication::sendEvent(event);
  }
  NSEventType last_event = NSEventTypeApplicationDefined;
};

// Adds nothing; it exists to ask for a class that the shared application does not have.
class OtherApplication : public NSApplication {};

// Gives one fixed answer to quitting and counts the calls. The text in applicationWillTerminate
// goes to stderr because gtest's exit tests match a child's stderr, and several of them look for
// it.
class Delegate : public NSApplicationDelegate {
 public:
  explicit Delegate(NSApplicationTerminateReply reply) : reply_(reply) {}
  NSApplicationTerminateReply applicationShouldTerminate(NSApplication*) override {
    ++asked;
    return reply_;
  }
  void applicationDidFinishLaunching(NSNotification* notification) override {
    ++launched;
    launch_object = notification->object();
  }
  void applicationWillTerminate(NSNotification*) override {
    std::fprintf(stderr, "will terminate\n");
  }
  int asked = 0;
  int launched = 0;
  id launch_object = nullptr;

 private:
  NSApplicationTerminateReply reply_;
};

class NSApplicationTest : public ::testing::Test {
 protected:
  NSApplicationTest() : pool_(new NSAutoreleasePool) {}
  ~NSApplicationTest() override {
    // The application goes first, while the pool made before it still holds its autoreleased
    // objects.
    platform::ResetSharedApplicationForTesting();
    pool_->release();
  }
  NSAutoreleasePool* pool_;
};

TEST_F(NSApplicationTest, SharedApplicationKeepsTheClassItWasCreatedAs) {
  TestApplication* app = NSApplication::sharedApplicationOfClass<TestApplication>();
  ASSERT_NE(nullptr, app);
  EXPECT_EQ(app, NSApp);
  EXPECT_EQ(app, NSApplication::sharedApplication());
  EXPECT_EQ(app, NSApplication::sharedApplicationOfClass<TestApplication>());
  // Asking for a class that the existing application is not gives null, and the application stays
  // as it is.
  EXPECT_EQ(nullptr, NSApplication::sharedApplicationOfClass<OtherApplication>());

  // The class is fixed by the first creation, so a plain application needs a reset first.
  platform::ResetSharedApplicationForTesting();
  NSApplication* plain = NSApplication::sharedApplication();
  EXPECT_EQ(plain, NSApp);
  EXPECT_EQ(nullptr, dynamic_cast<TestApplication*>(plain));
}

TEST_F(NSApplicationTest, RunServesTheLoopUntilStopAndTellsTheDelegateOnce) {
  NSApplication* app = NSApplication::sharedApplication();
  Delegate delegate(NSTerminateNow);
  app->setDelegate(&delegate);
  bool was_running = false;
  // Queued before run, so it executes once run serves the loop and can see the running state from
  // inside.
  platform::MainRunLoop::Get().Post([&] {
    was_running = app->isRunning();
    app->stop(nil);
  });
  app->run();
  EXPECT_TRUE(was_running);
  EXPECT_FALSE(app->isRunning());
  EXPECT_EQ(1, delegate.launched);
  EXPECT_EQ(static_cast<id>(app), delegate.launch_object);

  platform::MainRunLoop::Get().Post([&] { app->stop(nil); });
  app->run();
  // A second run of the same application must not announce the launch again, so the count stays at
  // 1.
  EXPECT_EQ(1, delegate.launched);
  // The delegate is a local, so it is detached before it goes out of scope.
  app->setDelegate(nullptr);
}

TEST_F(NSApplicationTest, PostedEventsReachTheSubclassesSendEvent) {
  TestApplication* app = NSApplication::sharedApplicationOfClass<TestApplication>();
  // The thread is joined before the loop runs, so the event must wait in the queue until the main
  // loop delivers it.
  std::thread([] {
    platform::PostApplicationEvent(NSEvent::eventWithType(NSEventTypeKeyDown));
  }).join();
  ASSERT_TRUE(RunLoopUntil([&] { return app->last_event == NSEventTypeKeyDown; }));
}

TEST_F(NSApplicationTest, CancelledTerminateKeepsRunningAndRequestsAreRecorded) {
  NSApplication* app = NSApplication::sharedApplication();
  Delegate delegate(NSTerminateCancel);
  app->setDelegate(&delegate);
  // If the cancel were ignored, the process would end here and no later check would run.
  app->terminate(nil);
  EXPECT_EQ(1, delegate.asked);
  app->setDelegate(nullptr);

  // Cleared after the terminate call, so the three records below come from the three requests that
  // follow.
  platform::PlatformJournal::Clear();
  app->accessibilitySetValue_forAttribute(
      NSNumber::numberWithInt(1), NSString::stringWithUTF8String("AXEnhancedUserInterface"));
  app->orderFrontStandardAboutPanel(nil);
  app->activateIgnoringOtherApps(YES);
  const Json::Value entries = platform::PlatformJournal::Entries();
  ASSERT_EQ(3U, entries.size());
  EXPECT_EQ("accessibility_value", entries[0]["kind"].asString());
  EXPECT_EQ("AXEnhancedUserInterface", entries[0]["attribute"].asString());
  EXPECT_EQ(1, entries[0]["value"].asInt());
  EXPECT_EQ("about_panel", entries[1]["kind"].asString());
  EXPECT_EQ("activate", entries[2]["kind"].asString());
  EXPECT_TRUE(entries[2]["ignoring_other_apps"].asBool());
}

// The quit signal tests end their process, so each runs in a child.
class QuitSignalTest : public ::testing::TestWithParam<int> {
 protected:
  // The "threadsafe" style starts the test binary again for the child instead of running on in a
  // bare fork, so the child does not inherit a half-copied threaded process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The thread that sends the signal while the loop waits.
std::thread* g_sender = nullptr;

// Reports where terminate ran and ends the child.
class QuitApplication : public NSApplication {
 public:
  void terminate(id) override {
    std::fprintf(stderr, "terminate main=%d depth=%d\n", NSThread::isMainThread() ? 1 : 0,
                 platform::MainRunLoop::Get().RunDepth());
    // Waits for the sending thread to finish its kill call before the process exits.
    if (g_sender != nullptr) g_sender->join();
    std::exit(0);
  }
};

// Runs in the child. The exit code tells the outcome: 0 from terminate, 3 when the timer finds
// that no signal came through, 4 when run returned by itself.
void RunUntilQuitSignal(int sig) {
  QuitApplication* app = NSApplication::sharedApplicationOfClass<QuitApplication>();
  // The sender is started from a task, so the loop is already serving; the 50 ms pause then lets
  // it go back to waiting before the signal comes.
  platform::MainRunLoop::Get().Post([sig] {
    g_sender = new std::thread([sig] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      kill(getpid(), sig);
    });
  });
  platform::MainRunLoop::Get().AddTimer(20, 0, [] { std::exit(3); });  // signal lost
  app->run();
  std::exit(4);
}

TEST_P(QuitSignalTest, ReachesTheSubclassesTerminateOnTheMainThreadInsideTheLoop) {
  EXPECT_EXIT(RunUntilQuitSignal(GetParam()), ::testing::ExitedWithCode(0),
              "terminate main=1 depth=1");
}

// Applies to the TEST_P above, once per signal. The TEST_F tests on the same fixture choose their
// own signals and must not call GetParam.
INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGINT));

// The first terminate raises a second signal and runs a nested loop: the
// second ends the program from inside that loop, without another terminate.
class SlowQuitApplication : public NSApplication {
 public:
  void terminate(id) override {
    if (++calls_ > 1) {
      std::fprintf(stderr, "second terminate\n");
      std::exit(5);
    }
    // Raised while the first terminate is still on the stack; the nested loop below is where it
    // gets served. Exit code 5 means terminate was called again, 6 that three seconds passed
    // without an end.
    raise(SIGTERM);
    platform::MainRunLoop::Get().RunInMode(platform::kDefaultRunLoopMode, 3, false);
    std::exit(6);  // the second signal was lost
  }

 private:
  int calls_ = 0;
};

void RunWithTwoSignals() {
  SlowQuitApplication* app = NSApplication::sharedApplicationOfClass<SlowQuitApplication>();
  static Delegate delegate(NSTerminateNow);
  app->setDelegate(&delegate);
  platform::MainRunLoop::Get().Post([] { raise(SIGTERM); });
  platform::MainRunLoop::Get().AddTimer(20, 0, [] { std::exit(3); });
  app->run();
  std::exit(4);
}

// The forced end skips terminate but still tells the delegate. In the pattern, (.|\n)* lets other
// log lines stand between the two texts.
TEST_F(QuitSignalTest, SecondSignalEndsTheProgramAtOnceEvenInsideTheFirstTerminate) {
  EXPECT_EXIT(RunWithTwoSignals(), ::testing::ExitedWithCode(0),
              "asked again; ending without the windows\n(.|\n)*will terminate");
}

// A terminate that keeps the windows, as a page that never answers does.
class KeepingApplication : public NSApplication {
 public:
  void terminate(id) override { std::fprintf(stderr, "terminate kept the windows\n"); }
};

// Set just before the signal is raised and read by GraceDelegate to measure how long the end was
// held back.
std::chrono::steady_clock::time_point g_signalled;

// Refuses an end that comes before the grace period is over.
class GraceDelegate : public Delegate {
 public:
  GraceDelegate() : Delegate(NSTerminateCancel) {}
  void applicationWillTerminate(NSNotification* notification) override {
    // An end after 3000 ms leaves with code 6 and fails the test; one after 5000 ms goes on to
    // print the expected text. _Exit leaves at once, without exit handlers.
    if (std::chrono::steady_clock::now() - g_signalled < std::chrono::milliseconds(4900))
      std::_Exit(6);
    Delegate::applicationWillTerminate(notification);
  }
};

void RunKeepingTheWindows() {
  KeepingApplication* app = NSApplication::sharedApplicationOfClass<KeepingApplication>();
  static GraceDelegate delegate;
  app->setDelegate(&delegate);
  platform::MainRunLoop::Get().Post([] {
    g_signalled = std::chrono::steady_clock::now();
    raise(SIGTERM);
  });
  // The limit has to lie beyond the grace period, or code 3 would come before the end under test.
  platform::MainRunLoop::Get().AddTimer(20, 0, [] { std::exit(3); });
  app->run();
  std::exit(4);
}

TEST_F(QuitSignalTest, WindowsThatStayEndTheProgramAfterTheGracePeriod) {
  // The texts must come in this order: terminate returns with the windows kept, the wait runs out,
  // then the delegate is told.
  EXPECT_EXIT(RunKeepingTheWindows(), ::testing::ExitedWithCode(0),
              "terminate kept the windows\n(.|\n)*did not close in time(.|\n)*will terminate");
}

// The forced end itself runs a loop that never ends: one more signal gets
// the system's default answer.
class HangingDelegate : public Delegate {
 public:
  HangingDelegate() : Delegate(NSTerminateNow) {}
  void applicationWillTerminate(NSNotification*) override {
    // Raised inside the forced end, with a nested loop to keep the process busy. Code 6 means it
    // lived through those ten seconds.
    raise(SIGINT);
    platform::MainRunLoop::Get().RunInMode(platform::kDefaultRunLoopMode, 10, false);
    std::exit(6);
  }
};

void RunAHangingEnd() {
  KeepingApplication* app = NSApplication::sharedApplicationOfClass<KeepingApplication>();
  static HangingDelegate delegate;
  app->setDelegate(&delegate);
  platform::MainRunLoop::Get().Post([] {
    // The first signal leads to a terminate that keeps the windows; the second forces the end
    // without waiting for the grace period, and so reaches the hanging delegate.
    raise(SIGTERM);
    raise(SIGTERM);
  });
  platform::MainRunLoop::Get().AddTimer(20, 0, [] { std::exit(3); });
  app->run();
  std::exit(4);
}

TEST_F(QuitSignalTest, SignalDuringAHangingForcedEndKillsTheProgram) {
  // Death by SIGINT itself is required, so the exit codes 3, 4 and 6 all fail.
  EXPECT_EXIT(RunAHangingEnd(), ::testing::KilledBySignal(SIGINT), "");
}

// Uses the plain application class, so the built-in terminate runs: the delegate answers
// NSTerminateNow and the process leaves with code 0.
void DefaultTerminateExits() {
  NSApplication* app = NSApplication::sharedApplication();
  static Delegate delegate(NSTerminateNow);
  app->setDelegate(&delegate);
  platform::MainRunLoop::Get().Post([] { raise(SIGTERM); });
  platform::MainRunLoop::Get().AddTimer(20, 0, [] { std::exit(3); });
  app->run();
  std::exit(4);
}

TEST_F(QuitSignalTest, DefaultTerminateAsksTheDelegateAndExitsCleanly) {
  EXPECT_EXIT(DefaultTerminateExits(), ::testing::ExitedWithCode(0), "will terminate");
}

}  // namespace
