/*
 * Checks the state that the shared environment left behind after its one CefInitialize call: hook
 * order, the global command line, custom schemes, logging and thread checks. Most of it is
 * compared with what RecordingApp recorded during start-up. The framework and its log file are
 * shared by these tests, so they search the log for their own text and do not compare it whole.
 */
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CefTestSupport.h"
#include "LifecycleEnvironment.h"
#include "gtest/gtest.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "testing/FrameworkTestHooks.h"

namespace {

using cef_test::App;
using cef_test::LogPath;

TEST(LifecycleTest, HooksRanInOrderBeforeInitializeReturned) {
  ASSERT_TRUE(cef_test::InitializeResult());
  // Nothing follows the colon because the process type passed to the hook is empty.
  EXPECT_EQ(std::vector<std::string>({"command_line:", "schemes", "context_initialized"}),
            App()->events);
  EXPECT_TRUE(App()->line_was_global);
  EXPECT_TRUE(App()->line_was_writable);
  EXPECT_TRUE(App()->context_on_main_thread);
  // Both worker threads took work while the context was being reported ready.
  EXPECT_EQ(1, App()->io_task.load());
  EXPECT_EQ(1, App()->file_task.load());
}

TEST(LifecycleTest, GlobalLineIsTheMainArgumentsAsTheAppLeftThem) {
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  ASSERT_TRUE(global.get() != nullptr);
  EXPECT_TRUE(global->IsReadOnly());
  EXPECT_EQ("/fake/Vantir.app/Contents/MacOS/Vantir", global->GetProgram().ToString());
  // The words come from the argv given to CefMainArgs, not from the real command line of the test
  // program.
  EXPECT_EQ("1", global->GetSwitchValue("from-main-args").ToString());
  EXPECT_EQ("yes", global->GetSwitchValue("added-by-app").ToString());
  // The switch added in the hook stands last, behind the plain argument.
  EXPECT_EQ("/fake/Vantir.app/Contents/MacOS/Vantir --from-main-args=1 urlpath=x "
            "--added-by-app=yes",
            global->GetCommandLineString().ToString());
  // The same line could be edited during the hook but is read-only once start-up is over.
  global->AppendSwitch("refused-after-start");
  EXPECT_FALSE(global->HasSwitch("refused-after-start"));
}

TEST(LifecycleTest, CustomSchemesAreRecordedOnceAndOnlyDuringTheHook) {
  EXPECT_EQ(std::vector<bool>({true, false, false, false}), App()->scheme_results);
  typedef std::vector<std::pair<std::string, int>> Schemes;
  // The app registered "client" with 17, which is these two flags combined. Its second try in
  // capitals neither added an entry nor changed the options.
  EXPECT_EQ(Schemes({{"client", CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_CORS_ENABLED}}),
            cef_testing::RegisteredCustomSchemes());
  ASSERT_TRUE(App()->kept_registrar != nullptr);
  // The registrar is still there but refuses names after the hook, and the list keeps its single
  // entry.
  EXPECT_FALSE(App()->kept_registrar->AddCustomScheme("late", CEF_SCHEME_OPTION_STANDARD));
  EXPECT_EQ(1U, cef_testing::RegisteredCustomSchemes().size());
}

TEST(LifecycleTest, SecondInitializeIsRefusedAndLogged) {
  CefSettings settings;
  EXPECT_FALSE(CefInitialize(CefMainArgs(), settings, App(), nullptr));
  EXPECT_NE(std::string::npos,
            cef_test::ReadFile(LogPath()).find(":ERROR:FrameworkContext.cc("))
      << cef_test::ReadFile(LogPath());
  // Still the three events from start-up, so the refused call ran none of the app's hooks.
  EXPECT_EQ(3U, App()->events.size());
}

TEST(LifecycleTest, LogLinesCarryTimeSeverityAndPlace) {
  // Just the file name, not its directory, is expected in the log line.
  cef_log::Write(LOGSEVERITY_INFO, "/some/dir/PageScripts.cc", 42, "console says hi");
  // Verbose lies below the log's threshold, so this text must not appear in the file.
  cef_log::Write(LOGSEVERITY_VERBOSE, "/some/dir/PageScripts.cc", 43, "below the threshold");
  const std::string log = cef_test::ReadFile(LogPath());
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"(\[\d{4}/\d{6}\.\d{3}:INFO:PageScripts\.cc\(42\)\] console says hi\n)")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(^\[\d{4}/\d{6}\.\d{3}:INFO:[^\]]+\] )")));
  EXPECT_EQ(std::string::npos, log.find("below the threshold"));
}

// The macro yields whether the check passed, so it works as an expression here: 1 for passed, 2
// for failed, with 0 left for not yet run.
void CheckUiThreadOnIo(std::atomic<int>* result) {
  *result = CEF_REQUIRE_UI_THREAD() ? 1 : 2;
}

TEST(LifecycleTest, ThreadHelpersLogAWrongThread) {
  // On the main thread the check passes; the failure is then provoked by running the same check on
  // the IO thread.
  EXPECT_TRUE(CEF_REQUIRE_UI_THREAD());
  std::atomic<int> result{0};
  ASSERT_TRUE(CefPostTask(TID_IO, base::Bind(&CheckUiThreadOnIo, &result)));
  ASSERT_TRUE(cef_test::WaitUntil([&result] { return result != 0; }));
  EXPECT_EQ(2, result.load());
  // The log line has to name the file that used the macro, not the one that implements the check.
  EXPECT_NE(std::string::npos,
            cef_test::ReadFile(LogPath()).find("LifecycleTest.cc(" ))
      << "the caller's file is named";
  EXPECT_NE(std::string::npos,
            cef_test::ReadFile(LogPath()).find("expected to run on the UI thread"));
}

}  // namespace
