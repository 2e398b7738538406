// Auto-resize in the real program: an extension's window takes the size of
// its page's content (within the client's bounds), at its own origin, and
// shows itself once it has one.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

// Loads a small extension whose popup holds one box of known size, then resizes that box by script
// and checks that the window follows. The fixture starts the program, talks to it over a control
// socket and ends it in TearDown. The first settled size gives the window's origin and the
// difference between frame and view, and the later steps are measured against these.
const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";

class AutoResizeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A test that failed before Start has nothing to stop. If the program outlives the 30 seconds,
    // the destructor of process_ kills it.
    if (started_) {
      process_.Signal(SIGTERM);
      process_.Wait(std::chrono::seconds(30));
    }
  }

  Json::Value Ask(const Json::Value& request) {
    Json::Value answer;
    // A failed send becomes an answer with "ok" false, so callers have one thing to check and
    // polling can go on.
    if (!control_.Send(request, &answer)) answer["ok"] = false;
    return answer;
  }
  Json::Value Windows() {
    Json::Value request;
    request["cmd"] = "windows";
    return Ask(request)["windows"];
  }
  Json::Value Eval(int browser, const std::string& script) {
    Json::Value request;
    request["cmd"] = "eval";
    request["browser"] = browser;
    request["script"] = script;
    const Json::Value answer = Ask(request);
    // Null stands for a failed request, which lets WaitFor conditions compare the result without a
    // separate error path.
    return answer["ok"].asBool() ? answer["result"] : Json::Value();
  }
  // The window whose page is the extension's popup; null until there is one.
  Json::Value ExtensionWindow() {
    // An answer without "windows" is null and loops zero times, so a failed request looks like no
    // window yet.
    for (const Json::Value& window : Windows()) {
      if (window["url"].asString().find("chrome-extension://") == 0 &&
          window["browser"].isInt()) {
        return window;
      }
    }
    return Json::Value();
  }

  // Declared before process_, which uses its path. Members are destroyed in reverse, so the
  // program is gone before its home is removed.
  TempDir home_;
  BundleProcess process_{kProgram, home_.path()};
  ControlClient control_;
  bool started_ = false;
};

TEST_F(AutoResizeTest, AnExtensionWindowFollowsItsPagesContentWithinTheBounds) {
  const std::string folder = home_.path() + "/grows";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::ofstream(folder + "/manifest.json")
      << "{\"name\": \"grows\", \"version\": \"1\", \"manifest_version\": 2,"
      << " \"browser_action\": {\"default_popup\": \"popup.html\"}}";
  // With no body margin the content is exactly the box, 100 high. The box's id also makes it
  // reachable from the scripts below as plain `box`.
  std::ofstream(folder + "/popup.html")
      << "<!DOCTYPE html><html><head><title>grows</title></head><body style='margin: 0'>"
      << "<div id='box' style='width: 200px; height: 100px'></div></body></html>";
  const std::string main = home_.path() + "/main.html";
  std::ofstream(main) << "<html><body>main</body></html>";
  // Has to come before Start, which builds the program's environment.
  process_.SetEnv("PLATFORM_CONTROL_SOCKET", home_.path() + "/control.sock");
  ASSERT_TRUE(process_.Start({"--load-extension=" + folder, "--url=file://" + main}));
  started_ = true;
  ASSERT_TRUE(control_.Connect(home_.path() + "/control.sock")) << ReadFile(process_.output_path());

  // The first size shows the window; its view is the content's height.
  Json::Value window;
  int browser = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = ExtensionWindow();
        browser = window["browser"].asInt();
        return window["visible"].asBool() && Eval(browser, "innerHeight") == 100;
      },
      std::chrono::seconds(60)))
      << Windows() << ReadFile(process_.output_path());
  const Json::Value origin = window["frame"];
  // Frame entries 2 and 3 are width and height. If the frame were 122 high around a 100 high view,
  // this would be 22, and a step to 400 would expect a frame of 422.
  const int chrome_height = window["frame"][3].asInt() - 100;
  const int chrome_width = window["frame"][2].asInt() - Eval(browser, "innerWidth").asInt();

  struct Step {
    const char* script;
    int width;  // 0: as before
    int height;
  };
  // The steps run in order on one page, so each starts from the size the previous one left. A
  // height of 3000 is cut to 1000 and one of 1 is raised to 20.
  const Step steps[] = {
      {"box.style.height = '400px'", 0, 400},
      {"box.style.height = '50px'", 0, 50},
      // The client's bounds: 20 x 20 to 1000 x 1000.
      {"box.style.height = '3000px'", 0, 1000},
      {"box.style.height = '1px'", 0, 20},
      {"box.style.width = '1500px'; box.style.height = '300px'", 1000, 300},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.script);
    // The added 0 gives each script a plain number as its result, so null means that the request
    // failed.
    ASSERT_FALSE(Eval(browser, step.script + std::string("; 0")).isNull());
    EXPECT_TRUE(WaitFor(
        [&] {
          return Eval(browser, "innerHeight") == step.height &&
                 (step.width == 0 || Eval(browser, "innerWidth") == step.width);
        },
        std::chrono::seconds(20)))
        << Eval(browser, "innerWidth + 'x' + innerHeight");
    // Fetched again because the earlier value is a snapshot from before the step.
    window = ExtensionWindow();
    EXPECT_EQ(window["frame"][3].asInt(), step.height + chrome_height) << window;
    if (step.width) {
      EXPECT_EQ(window["frame"][2].asInt(), step.width + chrome_width) << window;
    }
    // The window grows from where it is.
    EXPECT_EQ(window["frame"][0], origin[0]) << window;
    EXPECT_EQ(window["frame"][1], origin[1]) << window;
  }
}

}  // namespace
}  // namespace e2e
