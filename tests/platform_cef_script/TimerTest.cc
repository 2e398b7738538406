// Page timers on the main run loop.
#include <string>

#include "ScriptTestSupport.h"

namespace {

using cef_testing::RunMainLoopUntil;

// Starts timers from script, then turns the main run loop until a condition read from native code
// holds, and only then checks results. The condition is the page's pending timer count, a script
// value or a console line. The fixture keeps no world, so each test creates its own, and SetUp
// skips them all where OnWebKit is true.
class TimerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (script_test::OnWebKit()) GTEST_SKIP() << "timers are the engine page's, not a bare context's";
  }
};

TEST_F(TimerTest, TimeoutsFireOnceWithTheirArguments) {
  auto world = cef_testing::ScriptTestWorld::Create();
  ASSERT_TRUE(world->Run("var fired = []; setTimeout(function (a, b) { fired.push(a + b); }, 5,"
                         " 'x', 'y'); setTimeout('fired.push(\"code\")', 0);"));
  // Both timers are still pending because the loop has not turned since Run, even for the one with
  // a zero delay.
  EXPECT_EQ(2, world->page()->PendingTimerCount());
  ASSERT_TRUE(RunMainLoopUntil([&] { return world->page()->PendingTimerCount() == 0; }));
  // The 0 ms timer was set second but fires before the 5 ms one. Its string argument is run as
  // code, and the other callback joins its extra arguments 'x' and 'y'.
  EXPECT_EQ("[\"code\",\"xy\"]", world->Json("fired"));
}

TEST_F(TimerTest, IntervalsRepeatUntilCleared) {
  auto world = cef_testing::ScriptTestWorld::Create();
  // The interval clears itself inside its third call, which is what brings the pending count to
  // zero and ends the wait.
  ASSERT_TRUE(world->Run("var ticks = 0; var id = setInterval(function () {"
                         " if (++ticks === 3) clearInterval(id); }, 1);"));
  ASSERT_TRUE(RunMainLoopUntil([&] { return world->page()->PendingTimerCount() == 0; }));
  EXPECT_EQ("3", world->Json("ticks"));
}

TEST_F(TimerTest, ClearedTimeoutsNeverFire) {
  auto world = cef_testing::ScriptTestWorld::Create();
  // The 10 ms timer is a marker: once it has run, a 0 ms timer that was still alive would have had
  // its turn.
  ASSERT_TRUE(world->Run("var ran = false; clearTimeout(setTimeout(function () { ran = true; }, 0));"
                         " setTimeout(function () { window.done = true; }, 10);"));
  ASSERT_TRUE(RunMainLoopUntil([&] { return world->Json("window.done === true") == "true"; }));
  EXPECT_EQ("false", world->Json("ran"));
}

TEST_F(TimerTest, UncaughtErrorsInTimersReachTheConsole) {
  auto world = cef_testing::ScriptTestWorld::Create();
  ASSERT_TRUE(world->Run("setTimeout(function () { throw new Error('late'); }, 0);"));
  ASSERT_TRUE(RunMainLoopUntil([&] { return !world->ConsoleLines().empty(); }));
  EXPECT_EQ("Uncaught Error: late", world->ConsoleMessages()[0]);
  EXPECT_EQ(LOGSEVERITY_ERROR, world->ConsoleLines()[0].level);
}

TEST_F(TimerTest, ReleasedContextsCancelTheirTimers) {
  auto world = cef_testing::ScriptTestWorld::Create();
  auto witness = cef_testing::ScriptTestWorld::Create("https://witness.test/", 2);
  ASSERT_TRUE(world->Run("setTimeout(function () { console.log('too late'); }, 0);"));
  ASSERT_TRUE(witness->Run("setTimeout(function () { console.log('witness'); }, 5);"));
  // Disposed before the loop turns, so the 0 ms timer is still pending. The witness fires later,
  // at 5 ms, which shows the loop went past the point where the first would have logged.
  world->Dispose();
  ASSERT_TRUE(RunMainLoopUntil([&] { return !witness->ConsoleLines().empty(); }));
  EXPECT_TRUE(world->ConsoleLines().empty());
}

}  // namespace
