// The engine's language switch with restart, and its notices while the
// window is not key, in the real program.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConfiguredVantir.h"
#include "UpdateServer.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

using bridge_test::UpdateServer;

// Replies are pushed by onSuccess alone, so window.replies.length counts the requests answered
// with success; a failed one leaves no trace in the page.
const char kPage[] =
    "<!DOCTYPE html><html><body><script>"
    "window.replies = [];"
    "window.ask = function (request) {"
    "  window.cefQuery({request: request,"
    "    onSuccess: function (r) { window.replies.push(r); }});"
    "};"
    "</script></body></html>";

// The program on a page of `server` (no update server: its port is closed).
class EngineServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetPage("/room?a=1&b=2", kPage);
    vantir_.reset(new ConfiguredVantir(
        {{"UpdateURL", "http://127.0.0.1:" + std::to_string(UpdateServer::ClosedPort()) + "/"},
         {"DefaultURL", server_.Url("/room?a=1&amp;b=2")}}));
    ASSERT_TRUE(vantir_->ok());
  }

  // Goes from process to control connection to window to page, each step resting on the one
  // before; a failed step ends the helper with the program's output.
  void Open() {
    ASSERT_TRUE(vantir_->Start());
    ASSERT_TRUE(vantir_->Connect()) << vantir_->Output();
    ASSERT_TRUE(vantir_->AwaitWindow()) << vantir_->Windows() << vantir_->Output();
    // The window can be there before the page's script has run, and a call of ask before that
    // would throw, so the function itself is polled for.
    ASSERT_TRUE(WaitFor([&] { return vantir_->Eval("typeof window.ask").asString() == "function"; },
                        std::chrono::seconds(30)))
        << vantir_->Output();
  }

  void WindowAction(const std::string& action) {
    Json::Value request;
    request["cmd"] = "window";
    request["id"] = vantir_->window();
    request["action"] = action;
    EXPECT_TRUE(vantir_->Ask(request)["ok"].asBool()) << action;
  }

  UpdateServer server_;
  std::unique_ptr<ConfiguredVantir> vantir_;
};

TEST_F(EngineServicesTest, RestartRunsTheRestartScriptOnTheSamePageAndQuits) {
  const std::string record = vantir_->home() + "/restart-args.txt";
  // Set before Open, which starts the process: a process gets its environment at its start.
  vantir_->process().SetEnv("RESTART_SCRIPT_RECORD", record);
  Open();
  // The trailing ", 0" gives the evaluation a plain number as its value, since ask itself returns
  // undefined.
  vantir_->Eval("ask('call:SwitchLanguage en-US 1'), 0");
  EXPECT_EQ(0, vantir_->process().Wait(std::chrono::seconds(30))) << vantir_->Output();
  // The record is waited for apart from the exit, as the script may still be writing once the
  // program has gone. A record that is absent or empty keeps the wait going.
  ASSERT_TRUE(WaitFor([&] { return ReadFile(record).size() > 0; }, std::chrono::seconds(10)));
  // "sh" ran the script with the bundle and the login-URL argument.
  EXPECT_EQ(vantir_->bundle() + "/Contents/Frameworks/reStart.sh\n" + vantir_->bundle() +
                "\n-loginurl=" + server_.Url("/room?a=1-amp-b=2") +
                "-endloginurl\n",
            ReadFile(record));
  EXPECT_EQ("en-US",
            ReadFile(vantir_->home() + "/Library/Containers/com.apple.kovLanguage/Vantir.txt"));
}

TEST_F(EngineServicesTest, NoticesWhileNotKeyAreJournalledAndTheBadgeGoesWithKey) {
  Open();
  WindowAction("key");
  vantir_->Eval("ask('call:FlashNoActiveWindow while key'), 0");
  // The engine has made the call once it answers.
  ASSERT_TRUE(WaitFor([&] { return vantir_->Eval("window.replies.length").asInt() == 1; },
                      std::chrono::seconds(20)));
  // The first call has been answered by now, so it was made while the window was key. Minimizing
  // sooner could let it run without key and raise a notice of its own.
  WindowAction("miniaturize");
  vantir_->Eval("ask('call:FlashNoActiveWindow class starts'), 0");
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const Json::Value& entry : vantir_->Journal())
          if (entry["kind"] == "notification") return true;
        return false;
      },
      std::chrono::seconds(20)))
      << vantir_->Journal();
  WindowAction("deminiaturize");
  std::vector<std::string> notices;
  ASSERT_TRUE(WaitFor(
      [&] {
        // Each poll reads the whole journal anew, so without clearing, the entries of earlier
        // polls would pile up as duplicates.
        notices.clear();
        for (const Json::Value& entry : vantir_->Journal()) {
          if (entry["kind"] == "notification")
            notices.push_back("notification " + entry["title"].asString() + ": " +
                              entry["text"].asString() + " [" + entry["image"].asString() + "]");
          // A null label becomes "none". A label of one space gives "badge" and two spaces, as the
          // expected list has it.
          if (entry["kind"] == "badge")
            notices.push_back("badge " + (entry["label"].isNull() ? "none" : entry["label"].asString()));
        }
        return !notices.empty() && notices.back() == "badge none";
      },
      std::chrono::seconds(20)))
      << vantir_->Journal();
  // Badges cleared on becoming key before the notice are left out.
  while (!notices.empty() && notices.front() == "badge none") notices.erase(notices.begin());
  // The text "while key" is in none of these entries, which shows that the call made with the
  // window key raised no notification.
  const std::vector<std::string> expected = {"notification Notice: class starts [message.png]",
                                             "badge  ", "badge none"};
  EXPECT_EQ(expected, notices);
  vantir_->process().Signal(SIGTERM);
  EXPECT_EQ(0, vantir_->process().Wait(std::chrono::seconds(30))) << vantir_->Output();
}

}  // namespace
}  // namespace e2e
