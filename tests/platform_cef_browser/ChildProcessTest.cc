// Helper processes: their command line, the handler's start-up calls, and
// what the browser sees when a renderer ends.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BrowserTestEnvironment.h"
#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "testing/BrowserTestHooks.h"

extern char** environ;

namespace {

using browser_test::WritePage;

std::string Eval(int browser, const std::string& script) {
  const cef_testing::EvalResult result = cef_testing::Evaluate(browser, script);
  return result.answered && result.ok ? result.text : "<failed> " + result.text;
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

TEST(ChildProcessTest, TheHelperGetsOnlyItsOwnCommandLine) {
  const size_t hooked_before = TestBrowserApp::Get()->launches_.size();
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(WritePage("child.html", "<p>child"));
  ASSERT_TRUE(client);

  const std::vector<std::vector<std::string>> launches = cef_testing::LaunchedCommandLines();
  ASSERT_FALSE(launches.empty());
  const std::vector<std::string>& argv = launches.back();
  EXPECT_EQ(argv[0], CEF_TEST_HELPER_PATH);
  EXPECT_TRUE(Contains(argv, "--type=renderer"));
  EXPECT_FALSE(Contains(argv, "--lang=fr-FR"));
  EXPECT_TRUE(Contains(argv, "--from-launch-hook=1"));
  EXPECT_FALSE(Contains(argv, "--browser-only-switch"));
  // The launch hook saw the line before the start.
  ASSERT_EQ(TestBrowserApp::Get()->launches_.size(), hooked_before + 1);
  EXPECT_EQ(TestBrowserApp::Get()->launches_.back().find("from-launch-hook"), std::string::npos);

  const std::string child_args = Eval(client->id(), "window.helperArgs");
  EXPECT_NE(child_args.find("--from-launch-hook=1"), std::string::npos);
  EXPECT_EQ(child_args.find("browser-only-switch"), std::string::npos);
  EXPECT_EQ(Eval(client->id(), "window.helperType"), "\"renderer\"");
  EXPECT_EQ(Eval(client->id(), "window.helperCalls"), "\"thread;webkit;browser;context;\"");
  EXPECT_EQ(Eval(client->id(), "window.helperExtra"), "\"extra from browser\"");
  EXPECT_EQ(Eval(client->id(), "window.helperSchemes"), "true");
  EXPECT_TRUE(client->CloseAndWait());
}

TEST(ChildProcessTest, WithoutATypeSwitchThisIsTheBrowserProcess) {
  static char program[] = "browser";
  static char other[] = "--lang=en-US";
  char* argv[] = {program, other, nullptr};
  EXPECT_EQ(CefExecuteProcess(CefMainArgs(2, argv), nullptr, nullptr), -1);
}

// Runs the helper with `args` and returns its exit status, -1 when it could
// not be run or was killed.
int RunHelper(std::vector<std::string> args) {
  args.insert(args.begin(), CEF_TEST_HELPER_PATH);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ChildProcessTest, SubProcessTypesWithoutWorkEndAtOnce) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  };
  const Case kCases[] = {
      {{"--type=gpu-process"}, 0},
      {{"--type=utility", "--lang=en-US"}, 0},
      {{"--type=ppapi"}, 0},
      // Renderers are the engine's own web processes: the helper refuses
      // to be one, with a line in the log.
      {{"--type=renderer"}, 2},
      {{"--type=renderer", "--renderer-channel-fd=not-a-number"}, 2},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.args[0]);
    EXPECT_EQ(RunHelper(test.args), test.exit_code);
  }
}

struct Ending {
  const char* name;
  // Ends the renderer of `client`.
  void (*end)(TestClient* client);
  cef_termination_status_t status;
};

void SendToHelper(TestClient* client, const char* name) {
  client->browser_->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create(name));
}

const Ending kEndings[] = {
    {"killed", [](TestClient* client) { cef_testing::KillRenderer(client->id()); },
     TS_PROCESS_WAS_KILLED},
    {"crashed", [](TestClient* client) { SendToHelper(client, "crash"); }, TS_PROCESS_CRASHED},
    // The engine tells any end of its web process that it did not ask for
    // as a crash, an exit with a status too.
    {"exited", [](TestClient* client) { SendToHelper(client, "exit"); }, TS_PROCESS_CRASHED},
};

class RendererEndingTest : public testing::TestWithParam<Ending> {};

TEST_P(RendererEndingTest, TheBrowserIsToldAndStaysUsable) {
  CefRefPtr<TestClient> client =
      TestClient::OpenAndLoad(WritePage("ending.html", "<title>ending</title>"));
  ASSERT_TRUE(client);
  const int pid = cef_testing::RendererPid(client->id());
  ASSERT_NE(pid, 0);

  GetParam().end(client.get());
  ASSERT_TRUE(client->WaitFor("terminated:" + std::to_string(GetParam().status)));
  EXPECT_EQ(client->Count("terminated:" + std::to_string(GetParam().status)), 1u);
  // Reaped, not left as a zombie.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(cef_testing::RendererPid(client->id()), 0);

  // Without a renderer: evaluations fail at once, loads still end.
  EXPECT_FALSE(cef_testing::Evaluate(client->id(), "1").answered);
  client->browser_->GetMainFrame()->LoadURL(WritePage("after.html", "<p>after"));
  EXPECT_TRUE(client->WaitForNextLoad());
  EXPECT_EQ(client->browser_->GetIdentifier(), client->id());
  EXPECT_TRUE(client->CloseAndWait());
}

INSTANTIATE_TEST_SUITE_P(Endings, RendererEndingTest, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<Ending>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
