// The first window of the real program, seen and closed through the control
// socket as a user would.
#include <signal.h>

#include <fstream>
#include <string>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

const std::string kBundle = VANTIR_BUNDLE_DIR;
const std::string kProgram = kBundle + "/Contents/MacOS/Vantir";

// The text of one element of the bundle's product configuration.
std::string ConfigValue(const std::string& key) {
  const std::string text = ReadFile(kBundle + "/Contents/Resources/ProductConfig.xml");
  const std::string open = "<" + key + ">";
  const auto start = text.find(open);
  if (start == std::string::npos) return std::string();
  const auto end = text.find("</" + key + ">", start);
  return text.substr(start + open.size(), end - start - open.size());
}

Json::Value Windows(ControlClient* control) {
  Json::Value request;
  request["cmd"] = "windows";
  Json::Value answer;
  if (!control->Send(request, &answer)) return Json::Value();
  return answer["windows"];
}

enum class Ending { kCloseButton, kTerminateSignal };

class FirstWindowTest : public ::testing::TestWithParam<Ending> {};

TEST_P(FirstWindowTest, OpensFromTheConfigurationAndItsEndEndsTheProgram) {
  TempDir home;
  const std::string socket_path = home.path() + "/control.sock";
  BundleProcess vantir(kProgram, home.path());
  vantir.SetEnv("PLATFORM_CONTROL_SOCKET", socket_path);
  // The main URL: a page whose script reports that it ran.
  const std::string page = home.path() + "/main.html";
  // Its title is the product name, which leaves the window's title alone.
  std::ofstream(page) << "<html><head><title>Vantir</title></head><body>"
                         "<script>console.log('main page script ran');</script></body></html>";
  const std::string main_url = "file://" + page;
  ASSERT_TRUE(vantir.Start({"--url=" + main_url}));
  ControlClient control;
  ASSERT_TRUE(control.Connect(socket_path)) << ReadFile(vantir.output_path());

  Json::Value window;
  ASSERT_TRUE(WaitFor(
      [&] {
        const Json::Value windows = Windows(&control);
        if (windows.size() != 1 || !windows[0]["browser"].isInt()) return false;
        window = windows[0];
        return true;
      },
      std::chrono::seconds(30)))
      << Windows(&control) << ReadFile(vantir.output_path());

  // 1280 by 720 of "WindowDefaultSize" under a title bar; no toolbar strip,
  // since this product hides the controls.
  EXPECT_EQ(1280, window["frame"][2].asInt()) << window;
  EXPECT_EQ(720 + 22, window["frame"][3].asInt()) << window;
  EXPECT_EQ(0x100F, window["style_mask"].asInt());
  EXPECT_TRUE(window["visible"].asBool());
  EXPECT_TRUE(WaitFor([&] { return Windows(&control)[0]["url"].asString() == main_url; },
                      std::chrono::seconds(30)))
      << Windows(&control);
  Json::Value console;
  console["cmd"] = "console";
  console["browser"] = window["browser"];
  EXPECT_TRUE(WaitFor(
      [&] {
        Json::Value lines;
        if (!control.Send(console, &lines)) return false;
        for (const Json::Value& line : lines["lines"])
          if (line.asString().find("main page script ran") != std::string::npos) return true;
        return false;
      },
      std::chrono::seconds(30)));
  // Product name of the bundle's strings, version and date, read once the
  // page has loaded and run.
  EXPECT_EQ("Vantir " + ConfigValue("Version") + ConfigValue("Date"),
            Windows(&control)[0]["title"].asString());

  // Too small a drag stops at "WindowMinSize".
  Json::Value resize;
  resize["cmd"] = "window";
  resize["id"] = window["id"];
  resize["action"] = "resize";
  resize["width"] = 200;
  resize["height"] = 200;
  Json::Value answer;
  ASSERT_TRUE(control.Send(resize, &answer));
  ASSERT_TRUE(answer["ok"].asBool()) << answer;
  EXPECT_EQ(960, answer["window"]["frame"][2].asInt()) << answer;
  EXPECT_EQ(540, answer["window"]["frame"][3].asInt()) << answer;

  if (GetParam() == Ending::kCloseButton) {
    Json::Value close;
    close["cmd"] = "window";
    close["id"] = window["id"];
    close["action"] = "close";
    ASSERT_TRUE(control.Send(close, &answer));
    EXPECT_TRUE(answer["ok"].asBool()) << answer;
  } else {
    vantir.Signal(SIGTERM);
  }
  int sig = 0;
  EXPECT_EQ(0, vantir.Wait(std::chrono::seconds(30), &sig))
      << "signal " << sig << "\n"
      << ReadFile(vantir.output_path());
}

INSTANTIATE_TEST_SUITE_P(Endings, FirstWindowTest,
                         ::testing::Values(Ending::kCloseButton, Ending::kTerminateSignal),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return info.param == Ending::kCloseButton ? "CloseButton"
                                                                     : "TerminateSignal";
                         });

}  // namespace
}  // namespace e2e
