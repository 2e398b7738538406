// The native function table on its own, before the main browser exists and
// with a host that records what reaches it.
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BridgeTestSupport.h"
#include "KOVJsNativeWrapper.h"
#include "gtest/gtest.h"

namespace client {
namespace {

// Keeps what the table hands to its host, in order of arrival. The lists have no lock, so they are
// meant to be filled and read on the test's thread. The first argument of an event is dropped;
// only the JSON is compared.
class RecordingRunner : public IMyRunner {
 public:
  void EnableNativeClose(bool enable) override { close_calls.push_back(enable); }
  void DispatchCallbackEvent(const char*, const char* json) override { events.push_back(json); }
  void OnResult(long long query_id, const char* text) override {
    results.emplace_back(query_id, text);
  }

  std::vector<bool> close_calls;
  std::vector<std::string> events;
  std::vector<std::pair<long long, std::string>> results;
};

// The newline at the end is part of the reply, and replies are compared whole. The plain text
// "Failed since invalid parameter" comes without one.
const char kNotReady[] = "{\"code\":-1,\"data\":\"Error: Browser not ready\"}\n";

// Arguments are checked before the browser is looked for: a width of 0 gives "Invalid window size"
// and a null enable gives the parameter error, while valid values get as far as kNotReady. Asking
// for the maximized state and switching the native close need no browser and succeed.
TEST(NativeTableTest, WindowFunctionsNeedTheMainBrowser) {
  // Declared before the table, which holds a plain pointer to it, so that the runner is destroyed
  // after the table reference.
  RecordingRunner runner;
  CefRefPtr<KOVJsNativeWrapper> table = new KOVJsNativeWrapper(&runner);
  const std::pair<const char*, std::string> cases[] = {
      {"SetWindowSize:{\"width\":800,\"height\":600}", kNotReady},
      {"SetWindowSize:{\"width\":0,\"height\":600}", "{\"code\":-1,\"data\":\"Invalid window size\"}\n"},
      {"MinimizeWindow:", kNotReady},
      {"MaxRestoreWindow:", kNotReady},
      {"QuitApp:{}", kNotReady},
      {"EnableWindowResizable:{\"enable\":true}", kNotReady},
      {"EnableWindowResizable:{\"enable\":null}", "Failed since invalid parameter"},
      {"SetWindowMinSize:{\"width\":1,\"height\":1}", kNotReady},
      {"IsWindowMaximized:", "{\"code\":0,\"data\":{\"isMax\":false}}\n"},
      {"EnableNativeClose:{\"enable\":true}", "{\"code\":0,\"data\":\"\"}\n"},
  };
  long long id = 100;
  // Nothing pumps the message loop afterwards, so each answer has to arrive before ExecuteFunc
  // returns. The ids count up from 100, which ties result i to case i.
  for (const auto& c : cases) table->ExecuteFunc(std::string("KOVPRE.") + c.first, id++, nullptr);

  // Has to be an ASSERT: the loop below indexes cases by result, and surplus results would read
  // past its end.
  ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), runner.results.size());
  for (size_t i = 0; i < runner.results.size(); ++i) {
    EXPECT_EQ(100 + static_cast<long long>(i), runner.results[i].first);
    EXPECT_EQ(cases[i].second, runner.results[i].second) << cases[i].first;
  }
  EXPECT_EQ(std::vector<bool>{true}, runner.close_calls);
}

// jsoncpp throws past its nesting limit: such arguments are as invalid as
// any other bad JSON, and the program goes on.
TEST(NativeTableTest, DeeplyNestedArgumentsAreInvalidParameters) {
  RecordingRunner runner;
  CefRefPtr<KOVJsNativeWrapper> table = new KOVJsNativeWrapper(&runner);
  // 1100 levels are past the limit, the 900 used further down are under it.
  const std::string open(1100, '['), close(1100, ']');
  std::string objects;
  // Opens 1100 objects; the case below adds the innermost value and the closing braces. Objects
  // have to count towards the limit just as arrays do.
  for (int i = 0; i < 1100; ++i) objects += "{\"a\":";
  const std::pair<std::string, std::string> cases[] = {
      {"SetWindowSize:" + open, "Failed since invalid parameter"},
      {"SetWindowSize:" + open + close, "Failed since invalid parameter"},
      {"SetWindowMinSize:{\"width\":" + open + close + ",\"height\":1}",
       "Failed since invalid parameter"},
      {"EnableNativeClose:" + objects + "1" + std::string(1100, '}'),
       "Failed since invalid parameter"},
      // Functions without required arguments read them as absent.
      {"IsWindowMaximized:" + open, "{\"code\":0,\"data\":{\"isMax\":false}}\n"},
      // Under the limit the arguments are read as usual.
      {"SetWindowSize:" + std::string(900, '[') + std::string(900, ']'),
       "Failed since invalid parameter"},
      {"EnableNativeClose:{\"enable\":false,\"x\":" + std::string(900, '[') +
           std::string(900, ']') + "}",
       "{\"code\":0,\"data\":\"\"}\n"},
  };
  long long id = 1;
  for (const auto& c : cases) table->ExecuteFunc("KOVPRE." + c.first, id++, nullptr);
  ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), runner.results.size());
  for (size_t i = 0; i < runner.results.size(); ++i)
    EXPECT_EQ(cases[i].second, runner.results[i].second) << cases[i].first.substr(0, 40);
  // Only the last case may reach the host. Its value of false also proves that 900 levels were
  // really parsed, which the bare array of 900 cannot show, as it fails for having no width.
  EXPECT_EQ(std::vector<bool>{false}, runner.close_calls);
}

TEST(NativeTableTest, TheCallLineHoldsABoundedExcerptAndTheLength) {
  RecordingRunner runner;
  CefRefPtr<KOVJsNativeWrapper> table = new KOVJsNativeWrapper(&runner);
  // 10 bytes before the run of w and 2 after it make 1048588 bytes. The printed count covers the
  // arguments alone, without the function name. A width given as text, with no height, is an
  // invalid parameter.
  const std::string arguments = "{\"width\":\"" + std::string(1 << 20, 'w') + "\"}";
  testing::internal::CaptureStdout();
  table->ExecuteFunc("KOVPRE.SetWindowSize:" + arguments, 1, nullptr);
  const std::string printed = testing::internal::GetCapturedStdout();
  // Room for the excerpt and the words around it, but far below the megabyte passed in.
  EXPECT_LT(printed.size(), 2200u);
  EXPECT_NE(std::string::npos, printed.find("(" + std::to_string(arguments.size()) + " bytes)"))
      << printed.substr(0, 200);
  ASSERT_EQ(1u, runner.results.size());
  EXPECT_EQ("Failed since invalid parameter", runner.results[0].second);
}

TEST(NativeTableTest, CheckerReportsBecomePageEvents) {
  RecordingRunner runner;
  CefRefPtr<KOVJsNativeWrapper> table = new KOVJsNativeWrapper(&runner);
  // Called on the test's own thread and checked without pumping, so both reports must be handed on
  // directly. The expected keys are in alphabetical order, as jsoncpp writes them.
  table->cbVersionCheckDone(true, "8.8.8");
  table->cbUpdaterProcessRunningStateNotify(false);
  const std::vector<std::string> expected = {
      "{\"diff_version\":\"8.8.8\",\"funcName\":\"CheckUpdate\",\"has_diff_version\":1}\n",
      "{\"alive\":false,\"funcName\":\"UpdateProcState\"}\n"};
  EXPECT_EQ(expected, runner.events);
}

TEST(NativeTableTest, NothingReachesADetachedHost) {
  RecordingRunner runner;
  CefRefPtr<KOVJsNativeWrapper> table = new KOVJsNativeWrapper(&runner);
  // Must come before the calls: from here on the table may neither answer a query nor forward a
  // setting or report, although the runner still exists.
  table->DetachRunner();
  table->ExecuteFunc("KOVPRE.TestVersionCheckDone:", 1, nullptr);
  table->ExecuteFunc("KOVPRE.EnableNativeClose:{\"enable\":false}", 2, nullptr);
  // From another thread the report travels through the UI thread.
  std::thread([&] { table->cbVersionCheckDone(false, "1.0"); }).join();
  // The join above ensures that the report has been handed over; pumping gives it time to come
  // through. Without this the empty lists would prove nothing about the other thread.
  bridge_test::PumpFor(100);
  EXPECT_TRUE(runner.results.empty());
  EXPECT_TRUE(runner.events.empty());
  EXPECT_TRUE(runner.close_calls.empty());
}

}  // namespace
}  // namespace client
