// The demo as scripts/run.sh starts it: the program launched into the demo
// room gets the room with the session cookies, and the room's page talks to
// the engine library through the page bridge.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "DemoRoomProcess.h"

namespace {

using rzt_test::DemoRoomProcess;

// Runs the built program as its own process against a local demo room server and judges it from
// outside, through the control socket, the output of both processes and the engine's journal. The
// room's port has to be known before the link can be built, and the socket must be connected
// before any request. The page's console text is the sign that the room has loaded and the bridge
// works, so the tests poll it. The first test passes the link at launch; ClassroomTest also sends
// it later as a URL event and closes the window during a class.
const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";

// All console lines of the first browser, as one text.
std::string ConsoleText(e2e::ControlClient& control) {
  Json::Value request;
  request["cmd"] = "console";
  request["browser"] = 1;
  Json::Value answer;
  // A failed request gives an empty text, which the polling callers take as "not there yet" and
  // try again.
  if (!control.Send(request, &answer)) return std::string();
  std::string text;
  for (const Json::Value& line : answer["lines"]) text += line.asString() + "\n";
  return text;
}

TEST(DemoRoomLaunchTest, RoomGetsTheSessionCookiesAndTalksToTheEngine) {
  DemoRoomProcess room;
  const int port = room.WaitForPort();
  ASSERT_GT(port, 0) << room.Output();

  const std::string token = "DemoT0ken4242";
  e2e::TempDir home;
  const std::string socket_path = home.path() + "/control.sock";
  const std::string journal_path = home.path() + "/engine.journal";
  e2e::BundleProcess vantir(kProgram, home.path());
  vantir.SetEnv("PLATFORM_CONTROL_SOCKET", socket_path);
  vantir.SetEnv("RZT_JOURNAL_FILE", journal_path);
  ASSERT_TRUE(vantir.Start({"vantir://open?urlpath=http%3A%2F%2F127.0.0.1%3A" +
                            std::to_string(port) + "%2F&token=" + token + "&from=test"}));

  e2e::ControlClient control;
  ASSERT_TRUE(control.Connect(socket_path)) << e2e::ReadFile(vantir.output_path());
  const bool talked = e2e::WaitFor(
      [&] {
        const std::string console = ConsoleText(control);
        // The two texts cover both directions: the answer to a call the page made, and an event
        // the page received.
        return console.find("answer to echo:hello -> hello") != std::string::npos &&
               console.find("event: {\"name\":\"demoEvent\"") != std::string::npos;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(talked) << ConsoleText(control) << e2e::ReadFile(vantir.output_path());

  vantir.Signal(SIGTERM);
  // The journal and the room's output are read only after this clean exit; the journal's last line
  // is written on the way out.
  EXPECT_EQ(0, vantir.Wait(std::chrono::seconds(30)));

  const std::string room_log = room.Output();
  EXPECT_NE(std::string::npos,
            room_log.find("GET / cookies: PHPSESSID JSESSIONID VELMO_YUNYING_ID")) << room_log;
  // The room's log names the cookies it received, but the token itself must not appear there.
  EXPECT_EQ(std::string::npos, room_log.find(token)) << room_log;

  const std::string journal = e2e::ReadFile(journal_path);
  // Each text may stand anywhere in the journal, but the first spans three lines, so Create, Start
  // and SetDefaultUrl must follow each other directly.
  for (const char* line : {"Create Vantir\nStart\nSetDefaultUrl http://127.0.0.1:18080/\n",
                           " echo:hello\n", "SetWindowHandle 0x"}) {
    EXPECT_NE(std::string::npos, journal.find(line)) << line << " in\n" << journal;
  }
  const std::string last = "Destroy\n";
  // The size is tested first because the subtraction is unsigned and would wrap around for a
  // journal shorter than the ending.
  EXPECT_TRUE(journal.size() >= last.size() &&
              journal.compare(journal.size() - last.size(), last.size(), last) == 0)
      << journal;
}

Json::Value Ask(e2e::ControlClient& control, Json::Value request) {
  Json::Value answer;
  // A failed send becomes an ordinary ok=false, so callers have one field to test.
  if (!control.Send(request, &answer)) answer["ok"] = false;
  return answer;
}

// Runs a page script in the first browser's main frame.
bool Eval(e2e::ControlClient& control, const std::string& script) {
  Json::Value request;
  request["cmd"] = "eval";
  request["browser"] = 1;
  request["script"] = script;
  // Tells only how the command was answered. What the script does later, in its callbacks, has to
  // be read from the console.
  return Ask(control, request)["ok"].asBool();
}

// Gives 0 unless there is exactly one window and it has a browser, so it can be polled until the
// program is ready. A second window also gives 0.
int FirstWindowId(e2e::ControlClient& control) {
  Json::Value request;
  request["cmd"] = "windows";
  const Json::Value windows = Ask(control, request)["windows"];
  return windows.size() == 1 && windows[0]["browser"].isInt() ? windows[0]["id"].asInt() : 0;
}

// Member order matters: socket_path_ and vantir_ are built from home_, so home_ must come before
// them. Destruction runs in reverse, so the program object goes before its folder and the room.
class ClassroomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = room_.WaitForPort();
    ASSERT_GT(port_, 0) << room_.Output();
    vantir_.SetEnv("PLATFORM_CONTROL_SOCKET", socket_path_);
  }
  // The room's address is itself a query value inside the link, so its colons and slashes are
  // written as %3A and %2F.
  std::string Launch(const std::string& token) const {
    return "vantir://open?urlpath=http%3A%2F%2F127.0.0.1%3A" + std::to_string(port_) +
           "%2F&token=" + token + "&from=test";
  }
  bool RoomIsUp() {
    return e2e::WaitFor(
        [&] { return ConsoleText(control_).find("answer to echo:hello") != std::string::npos; },
        std::chrono::seconds(30));
  }

  DemoRoomProcess room_;
  int port_ = 0;
  e2e::TempDir home_;
  const std::string socket_path_ = home_.path() + "/control.sock";
  e2e::BundleProcess vantir_{kProgram, home_.path()};
  e2e::ControlClient control_;
};

TEST_F(ClassroomTest, UrlEventLaunchSetsTheCookiesAndLoadsTheRoom) {
  ASSERT_TRUE(vantir_.Start({}));
  ASSERT_TRUE(control_.Connect(socket_path_)) << e2e::ReadFile(vantir_.output_path());
  // Started without a link, the program first has to show its browser window; the URL event is
  // sent only then.
  ASSERT_TRUE(e2e::WaitFor([&] { return FirstWindowId(control_) != 0; }, std::chrono::seconds(30)));

  const std::string token = "UrlT0ken777";
  Json::Value event;
  event["cmd"] = "url_event";
  event["url"] = Launch(token);
  ASSERT_TRUE(Ask(control_, event)["ok"].asBool());
  EXPECT_TRUE(RoomIsUp()) << ConsoleText(control_) << e2e::ReadFile(vantir_.output_path());

  vantir_.Signal(SIGTERM);
  // Waiting for the exit makes the logs and the cookie store final before they are searched for
  // the token.
  EXPECT_EQ(0, vantir_.Wait(std::chrono::seconds(30)));
  const std::string room_log = room_.Output();
  EXPECT_NE(std::string::npos,
            room_log.find("GET / cookies: PHPSESSID JSESSIONID VELMO_YUNYING_ID")) << room_log;
  EXPECT_EQ(std::string::npos, room_log.find(token));
  EXPECT_EQ(std::string::npos, e2e::ReadFile(vantir_.output_path()).find(token));
  // The cookie store (the engine's database and its journal) keeps it, mode
  // 0600; no log or other file does.
  const std::string cookie_store = home_.path() + "/Library/Vantir/cache/Cookies";
  for (const std::string& file : e2e::ListFiles(home_.path())) {
    // Compares only the start of the path, so files whose names continue after "Cookies", such as
    // the database's journal, count as the store too.
    if (file.compare(0, cookie_store.size(), cookie_store) == 0) {
      struct stat info;
      ASSERT_EQ(0, stat(file.c_str(), &info)) << file;
      EXPECT_EQ(0600U, info.st_mode & 0777) << file;
      continue;
    }
    EXPECT_EQ(std::string::npos, e2e::ReadFile(file).find(token)) << file;
  }
}

TEST_F(ClassroomTest, ClosingInClassAsksThePageWhichQuitsTheProgram) {
  ASSERT_TRUE(vantir_.Start({Launch("ClassT0ken1")}));
  ASSERT_TRUE(control_.Connect(socket_path_)) << e2e::ReadFile(vantir_.output_path());
  ASSERT_TRUE(RoomIsUp()) << ConsoleText(control_);
  // The engine puts the user in class; its answer comes after the class
  // state was handed to the UI thread, and a later answer after that.
  ASSERT_TRUE(Eval(control_,
                   "cefQuery({request: 'call:SetEnterClass 1', onSuccess: function() {"
                   " cefQuery({request: 'echo:marker', onSuccess: function(r) {"
                   " console.log('[marker] ' + r); }}); }}); true"));
  // The marker is logged inside the second query's callback, so it proves that both queries have
  // succeeded. "[marker] " is the script's own prefix and the second "marker" is what echo
  // returned.
  ASSERT_TRUE(e2e::WaitFor(
      [&] { return ConsoleText(control_).find("[marker] marker") != std::string::npos; },
      std::chrono::seconds(10)))
      << ConsoleText(control_);

  Json::Value close;
  close["cmd"] = "window";
  close["id"] = FirstWindowId(control_);
  close["action"] = "close";
  // No signal is sent in this test, so the exit code 0 below has to come from this close request.
  ASSERT_TRUE(Ask(control_, close)["ok"].asBool());
  // The page hears "Shutdown" and answers with a forced QuitApp.
  EXPECT_EQ(0, vantir_.Wait(std::chrono::seconds(30))) << e2e::ReadFile(vantir_.output_path());
  // Shows that the page's QuitApp call arrived; an exit caused by the closed window alone would
  // leave no such line.
  EXPECT_NE(std::string::npos,
            e2e::ReadFile(vantir_.output_path()).find("execute js call func: [QuitApp]"))
      << e2e::ReadFile(vantir_.output_path());
}

}  // namespace
