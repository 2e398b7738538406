// The update check of the real program against a local update server: at
// start-up (before the first window) and from the page, with the updater
// stand-in started from its fresh copy with the exact arguments.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConfiguredVantir.h"
#include "UpdateServer.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

using bridge_test::UpdateReply;
using bridge_test::UpdateServer;

const char kPage[] =
    "<!DOCTYPE html><html><body><script>"
    "window.events = [];"
    "window.onCefCallback = function (e) { window.events.push(e); };"
    "window.replies = {};"
    "window.ask = function (key, request) {"
    "  window.cefQuery({request: request,"
    "    onSuccess: function (r) { window.replies[key] = r; },"
    "    onFailure: function (c, m) { window.replies[key] = 'failure ' + c; }});"
    "};"
    "</script></body></html>";

Json::Value Parse(const std::string& text);

// Every updater start the stand-in recorded: its arguments per start.
std::vector<Json::Value> UpdaterRuns(const std::string& record) {
  std::vector<Json::Value> runs;
  std::istringstream lines(ReadFile(record));
  std::string line;
  while (std::getline(lines, line)) {
    runs.push_back(Parse(line));
  }
  return runs;
}

Json::Value Args(const std::vector<std::string>& values) {
  Json::Value args(Json::arrayValue);
  for (const std::string& value : values) args.append(value);
  return args;
}

Json::Value Launches(const Json::Value& journal) {
  Json::Value launches(Json::arrayValue);
  for (const Json::Value& entry : journal)
    if (entry["kind"] == "launch") launches.append(entry);
  return launches;
}

Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

// The page's events so far; empty before the page has loaded.
Json::Value Events(ConfiguredVantir& vantir) {
  const Json::Value text = vantir.Eval("JSON.stringify(window.events || [])");
  return text.isString() ? Parse(text.asString()) : Json::Value(Json::arrayValue);
}

TEST(UpdateCheckTest, ReplyStartsTheUpdaterAndReachesThePageAsEvents) {
  UpdateServer server;
  server.SetReply(UpdateReply::Complete("0.9.0", "2.1.0"));
  server.SetPage("/room", kPage);
  ConfiguredVantir vantir({{"UpdateURL", server.Url("/update/check")},
                           {"DefaultURL", server.Url("/room")}});
  ASSERT_TRUE(vantir.ok());
  const std::string record = vantir.home() + "/updater-runs.txt";
  vantir.process().SetEnv("DWL_UPDATER_RECORD", record);
  vantir.process().SetEnv("DWL_UPDATER_LIFETIME_MS", "1500");
  ASSERT_TRUE(vantir.Start());
  ASSERT_TRUE(vantir.Connect()) << vantir.Output();
  ASSERT_TRUE(vantir.AwaitWindow()) << vantir.Windows() << vantir.Output();

  ASSERT_TRUE(WaitFor([&] { return vantir.Eval("typeof window.ask").asString() == "function"; },
                      std::chrono::seconds(30)));

  // The start-up check: the optional package, the default page as login
  // address, no window yet to place the updater by.
  const std::string temp = vantir.bundle() + "/Contents/Frameworks/temp/";
  const std::vector<std::string> startup = {
      "-url=http://127.0.0.1/new.zip",
      "-md5=fedcba9876543210fedcba9876543210",
      "-pagecallparam=-loginurl=" + server.Url("/room") + "-endloginurl",
      "-forcedupdate=0",
      "-zipsavepath=" + temp + "update.zip",
      "-version_info=1.0.0,2.1.0",
      "-prompt_before_update=1",
      "-prompt_no_update=0",
      "-parent_wnd_x=0",
      "-parent_wnd_y=0",
      "-parent_wnd_width=0",
      "-parent_wnd_height=0"};
  ASSERT_TRUE(WaitFor([&] { return UpdaterRuns(record).size() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(Args(startup), UpdaterRuns(record)[0]);
  Json::Value launches = Launches(vantir.Journal());
  ASSERT_EQ(1u, launches.size());
  EXPECT_EQ(temp + "dwlUpdater.app", launches[0]["path"].asString());
  EXPECT_EQ(Args(startup), launches[0]["args"]);

  // Check only: the result as an event, then the watch's notice; nothing
  // started.
  vantir.Eval("ask('check', 'KOVPRE.CheckUpdate:{}'), 0");
  ASSERT_TRUE(WaitFor([&] { return Events(vantir).size() >= 2; }, std::chrono::seconds(20)));
  Json::Value events = Events(vantir);
  EXPECT_EQ("{\"code\":0,\"data\":\"\"}\n", vantir.Eval("window.replies.check").asString());
  EXPECT_EQ("CheckUpdate", events[0]["funcName"].asString());
  EXPECT_EQ("2.1.0", events[0]["diff_version"].asString());
  EXPECT_EQ(1, events[0]["has_diff_version"].asInt());
  EXPECT_EQ("UpdateProcState", events[1]["funcName"].asString());
  EXPECT_FALSE(events[1]["alive"].asBool());
  EXPECT_EQ(1u, UpdaterRuns(record).size());

  // With the native update: the page's address, the prompts for "no update",
  // and the watch's notice only once the updater has gone.
  ASSERT_TRUE(WaitFor([&] { return UpdaterRuns(record).size() == 1; }, std::chrono::seconds(5)));
  vantir.Eval(
      "ask('native', 'KOVPRE.CheckUpdate:{\"use_native\":true,\"home_url\":"
      "\"http://r.example/c?a=1&b=2\"}'), 0");
  ASSERT_TRUE(WaitFor([&] { return UpdaterRuns(record).size() == 2; }, std::chrono::seconds(20)));
  std::vector<std::string> native = startup;
  native[2] = "-pagecallparam=-loginurl=http://r.example/c?a=1-amp-b=2-endloginurl";
  native[7] = "-prompt_no_update=1";
  // Placed by the main window now.
  const Json::Value frame = vantir.Windows()[0]["frame"];
  const char* const placement[] = {"-parent_wnd_x=", "-parent_wnd_y=", "-parent_wnd_width=",
                                   "-parent_wnd_height="};
  for (int i = 0; i < 4; ++i)
    native[8 + i] = placement[i] + std::to_string(static_cast<int>(frame[i].asDouble()));
  EXPECT_EQ(Args(native), UpdaterRuns(record)[1]);
  ASSERT_TRUE(WaitFor([&] { return Events(vantir).size() >= 4; }, std::chrono::seconds(20)));
  events = Events(vantir);
  EXPECT_EQ("CheckUpdate", events[2]["funcName"].asString());
  EXPECT_EQ("UpdateProcState", events[3]["funcName"].asString());
  EXPECT_EQ("{\"code\":0,\"data\":\"Ok, native will check and update client application\"}\n",
            vantir.Eval("window.replies.native").asString());
  launches = Launches(vantir.Journal());
  ASSERT_EQ(2u, launches.size());
  EXPECT_EQ(Args(native), launches[1]["args"]);

  vantir.process().Signal(SIGTERM);
  EXPECT_EQ(0, vantir.process().Wait(std::chrono::seconds(30))) << vantir.Output();
}

TEST(UpdateCheckTest, ASlowServerDelaysTheFirstWindow) {
  UpdateServer server;
  server.SetReply("");
  server.Hold();
  ConfiguredVantir vantir({{"UpdateURL", server.Url("/update/check")}});
  ASSERT_TRUE(vantir.ok());
  ASSERT_TRUE(vantir.Start());
  ASSERT_TRUE(server.WaitForRequests(1, 30000)) << vantir.Output();
  std::atomic<bool> released(false);
  std::thread release([&] {
    // Long enough for a program that did not wait to be serving by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    released = true;
    server.Release();
  });
  // The control socket, like the window, comes only with the main loop.
  const bool connected = vantir.Connect();
  EXPECT_TRUE(released);
  release.join();
  ASSERT_TRUE(connected) << vantir.Output();
  EXPECT_TRUE(vantir.AwaitWindow()) << vantir.Windows() << vantir.Output();
  vantir.process().Signal(SIGTERM);
  EXPECT_EQ(0, vantir.process().Wait(std::chrono::seconds(30))) << vantir.Output();
}

}  // namespace
}  // namespace e2e
