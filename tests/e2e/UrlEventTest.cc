// The OS hands the running program a room-launch URL event.
#include <signal.h>

#include <string>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";

// Returns the first log file whose path contains "/cef_", or an empty string while there is none,
// so a caller can poll it from the start.
std::string ProgramLog(const std::string& home) {
  for (const auto& file : ListFiles(home + "/Library/Application Support/Vantir/log")) {
    if (file.find("/cef_") != std::string::npos) return ReadFile(file);
  }
  return std::string();
}

TEST(UrlEventTest, ReachesTheDelegateAndItsLogLineHoldsNoToken) {
  const std::string token = "Ev3ntT0ken77";
  TempDir home;
  const std::string socket_path = home.path() + "/control.sock";
  BundleProcess vantir(kProgram, home.path());
  vantir.SetEnv("PLATFORM_CONTROL_SOCKET", socket_path);
  ASSERT_TRUE(vantir.Start({}));

  ControlClient control;
  ASSERT_TRUE(control.Connect(socket_path)) << ReadFile(vantir.output_path());
  Json::Value answer;
  Json::Value event;
  event["cmd"] = "url_event";
  event["url"] = "vantir://urlpath=http%3A%2F%2F127.0.0.1%3A18080%2Froom&token=" + token + "&x=1";
  ASSERT_TRUE(control.Send(event, &answer));
  EXPECT_TRUE(answer["ok"].asBool()) << answer;

  Json::Value journal_request;
  journal_request["cmd"] = "journal";
  ASSERT_TRUE(control.Send(journal_request, &answer));
  bool assertion_on = false;
  for (const Json::Value& entry : answer["entries"]) {
    if (entry["kind"] == "power_assertion" && entry["on"].asBool() &&
        entry["type"] == "PreventUserIdleDisplaySleep")
      assertion_on = true;
  }
  EXPECT_TRUE(assertion_on) << answer;

  // The log line is awaited before the signal, so that the program is not ended before it has
  // handled the event.
  ASSERT_TRUE(WaitFor([&] { return ProgramLog(home.path()).find("RunUrlStr: ") != std::string::npos; },
                      std::chrono::seconds(30)));
  vantir.Signal(SIGTERM);
  EXPECT_EQ(0, vantir.Wait(std::chrono::seconds(30)));

  // Read again after the exit, to cover lines written during shutdown as well.
  const std::string log = ProgramLog(home.path());
  // These two matches show that the event was logged; without them an empty log would pass the
  // token checks below.
  EXPECT_NE(std::string::npos, log.find("hand url event: vantir://urlpath=")) << log;
  EXPECT_NE(std::string::npos, log.find("RunUrlStr: http://127.0.0.1:18080")) << log;
  EXPECT_EQ(std::string::npos, log.find(token)) << log;
  EXPECT_EQ(std::string::npos, ReadFile(vantir.output_path()).find(token));
}

}  // namespace
}  // namespace e2e
