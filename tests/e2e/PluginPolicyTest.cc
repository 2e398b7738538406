// Which embeds get a plug-in in the real program, and the Tests menu's list
// of the plug-ins it registered.
#include <signal.h>

#include <fstream>
#include <string>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "TestHttpServer.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";

// Runs the real program in a temporary home of its own. home_ has to stay declared before
// process_, whose initialiser reads home_.path(), since members are built in declaration order.
class PluginPolicyTest : public ::testing::Test {
 protected:
  // started_ is still false when the program could not be launched, so no signal goes to a process
  // that never existed. The exit code is not checked here.
  void TearDown() override {
    if (started_) {
      process_.Signal(SIGTERM);
      process_.Wait(std::chrono::seconds(30));
    }
  }

  // Starts on `url` and waits until its page has loaded.
  void Start(const std::string& url) {
    process_.SetEnv("PLATFORM_CONTROL_SOCKET", home_.path() + "/control.sock");
    ASSERT_TRUE(process_.Start({"--url=" + url}));
    // Set before the remaining assertions, so that a failed connection or a page that never loads
    // still leaves TearDown to end the program.
    started_ = true;
    ASSERT_TRUE(control_.Connect(home_.path() + "/control.sock")) << Output();
    ASSERT_TRUE(WaitFor(
        [&] {
          // browser_ has to be filled in before the first Eval, which sends it along. Comparing
          // the address as well as readyState matters because the document shown before the
          // navigation can be "complete" too. The address has to be spelled just as location.href
          // gives it back.
          const Json::Value windows = Ask(Command("windows"))["windows"];
          if (windows.size() != 1 || !windows[0]["browser"].isInt()) return false;
          browser_ = windows[0]["browser"].asInt();
          return Eval("location.href").asString() == url &&
                 Eval("document.readyState").asString() == "complete";
        },
        std::chrono::seconds(60)))
        << Output();
  }

  static Json::Value Command(const char* name) {
    Json::Value request;
    request["cmd"] = name;
    return request;
  }
  Json::Value Ask(const Json::Value& request) {
    Json::Value answer;
    // A failed send reads like a refused command, so callers have one case to test.
    if (!control_.Send(request, &answer)) answer["ok"] = false;
    return answer;
  }
  Json::Value Eval(const std::string& script) {
    Json::Value request = Command("eval");
    request["browser"] = browser_;
    request["script"] = script;
    const Json::Value answer = Ask(request);
    // A refused script gives null, which equals no expected string and reads as "" through
    // asString(), so a polling caller simply tries again.
    return answer["ok"].asBool() ? answer["result"] : Json::Value();
  }
  std::string Output() { return ReadFile(process_.output_path()); }

  TempDir home_;
  BundleProcess process_{kProgram, home_.path()};
  ControlClient control_;
  bool started_ = false;
  int browser_ = 0;
};

// The video plug-in is registered under one type and loads by the
// framework's default policy; the type the request context's handler
// forces has no plug-in registered, so its embed stays empty.
TEST_F(PluginPolicyTest, OnlyTheRegisteredTypesEmbedGetsAnInstance) {
  TestHttpServer server;
  TestHttpServer::Response page;
  page.headers = {{"Content-Type", "text/html"}};
  // Each embed's listener files the command names it hears under the embed's own id, so the test
  // can tell which of the two has a plug-in behind it.
  page.body =
      "<title>both</title><body>"
      "<embed id='registered' type='application/x-ppapi-release' width='64' height='48'>"
      "<embed id='forced' type='application/x-dwlplayerplugin' width='64' height='48'>"
      "<script>var got = {registered: [], forced: []};"
      "['registered', 'forced'].forEach(function (id) {"
      "  document.getElementById(id).addEventListener('message', function (event) {"
      "    got[id].push(event.data.command); }); });</script>";
  server.Route("/both.html", page);
  Start(server.Url("/both.html"));

  // Index 0 makes this a check on order as well: if some other message came first, it would stay
  // there and the wait would run out.
  ASSERT_TRUE(WaitFor([&] { return Eval("got.registered[0]") == "pluginLoaded"; },
                      std::chrono::seconds(30)))
      << Output();
  Json::Value tiles_request = Command("plugin_tiles");
  tiles_request["browser"] = browser_;
  Json::Value tiles;
  // The wait ends at the first tile and the exact count is asserted afterwards, so a second tile
  // fails the test at once instead of using up the time-out.
  ASSERT_TRUE(WaitFor(
      [&] {
        tiles = Ask(tiles_request)["tiles"];
        return tiles.size() >= 1;
      },
      std::chrono::seconds(30)))
      << Ask(tiles_request);
  ASSERT_EQ(tiles.size(), 1u) << tiles;
  EXPECT_EQ(tiles[0]["element"], "registered");
  // Read last, when the other embed has loaded and has its tile. Read at the start, it would be
  // zero whatever the policy did.
  EXPECT_EQ(Eval("got.forced.length"), 0);
}

TEST_F(PluginPolicyTest, TheTestsMenuListsTheVideoPlugin) {
  Start("http://tests/other_tests");
  Json::Value menu = Command("menu");
  menu["action"] = "menuTestsPluginInfo:";
  ASSERT_TRUE(Ask(menu)["ok"].asBool());
  // The address is compared too, because the page the menu item leaves behind is already
  // "complete" and would satisfy readyState alone.
  ASSERT_TRUE(WaitFor(
      [&] {
        return Eval("location.href") == "http://tests/plugin_info" &&
               Eval("document.readyState") == "complete";
      },
      std::chrono::seconds(30)))
      << Eval("location.href") << Output();
  EXPECT_EQ(Eval("document.title"), "Plugin Info Test");
  const std::string text = Eval("document.body.innerText").asString();
  // Position 0 means the text begins with the heading. The newline after the name below pins its
  // end, so a longer name that starts the same way does not match.
  EXPECT_EQ(text.find("Installed plugins:"), 0u) << text;
  EXPECT_NE(text.find("Name: Vidorra\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path: Vantir.app/Contents/Frameworks/plugins/Vidorra.plugin"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace e2e
