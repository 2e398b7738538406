// The demo as scripts/run.sh starts it: the program launched into the demo
// room gets the room with the session cookies, and the room's page talks to
// the engine library through the page bridge.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "DemoRoomProcess.h"

namespace {

using rzt_test::DemoRoomProcess;

const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";

// All console lines of the first browser, as one text.
std::string ConsoleText(e2e::ControlClient& control) {
  Json::Value request;
  request["cmd"] = "console";
  request["browser"] = 1;
  Json::Value answer;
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
        return console.find("answer to echo:hello -> hello") != std::string::npos &&
               console.find("event: {\"name\":\"demoEvent\"") != std::string::npos;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(talked) << ConsoleText(control) << e2e::ReadFile(vantir.output_path());

  vantir.Signal(SIGTERM);
  EXPECT_EQ(0, vantir.Wait(std::chrono::seconds(30)));

  const std::string room_log = room.Output();
  EXPECT_NE(std::string::npos,
            room_log.find("GET / cookies: PHPSESSID JSESSIONID VELMO_YUNYING_ID")) << room_log;
  EXPECT_EQ(std::string::npos, room_log.find(token)) << room_log;

  const std::string journal = e2e::ReadFile(journal_path);
  for (const char* line : {"Create Vantir\nStart\nSetDefaultUrl http://127.0.0.1:18080/\n",
                           " echo:hello\n", "SetWindowHandle 0x"}) {
    EXPECT_NE(std::string::npos, journal.find(line)) << line << " in\n" << journal;
  }
  const std::string last = "Destroy\n";
  EXPECT_TRUE(journal.size() >= last.size() &&
              journal.compare(journal.size() - last.size(), last.size(), last) == 0)
      << journal;
}

}  // namespace
