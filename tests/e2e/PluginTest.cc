// The real program with its video plug-in: a page embeds it under the
// registered type, asks it to play a user whose frames the frame producer
// writes, and the control socket shows what the plug-in drew; a plug-in
// process that dies is replaced and the page plays again.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "ProducerFiles.h"
#include "TestHttpServer.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

const std::string kBundle = VANTIR_BUNDLE_DIR;
const std::string kProgram = kBundle + "/Contents/MacOS/Vantir";
const std::string kPlugin =
    kBundle + "/Contents/Frameworks/plugins/Vidorra.plugin/Contents/MacOS/Vidorra";
const std::string kProducer =
    std::string(VANTIR_BUILD_DIR) + "/tools/frame_producer/frame_producer";

class PluginTest : public ::testing::Test {
 protected:
  Json::Value Ask(const Json::Value& request) {
    Json::Value answer;
    if (!control_.Send(request, &answer)) return Json::Value();
    return answer;
  }

  Json::Value Eval(const std::string& script) {
    Json::Value request;
    request["cmd"] = "eval";
    request["browser"] = browser_;
    request["script"] = script;
    return Ask(request)["result"];
  }

  Json::Value Frame(const std::string& element) {
    Json::Value request;
    request["cmd"] = "plugin_frame";
    request["browser"] = browser_;
    request["element"] = element;
    return Ask(request);
  }

  // The embed's messages as the page got them, once `command` is among
  // them `times` times.
  bool WaitForMessage(const std::string& command, Json::Value* messages, int times = 1) {
    return WaitFor(
        [&] {
          Json::Reader reader;
          if (!reader.parse(Eval("JSON.stringify(got)").asString(), *messages)) return false;
          int seen = 0;
          for (const Json::Value& message : *messages) {
            if (message["command"] == command) ++seen;
          }
          return seen >= times;
        },
        std::chrono::seconds(30));
  }

  ControlClient control_;
  int browser_ = 0;
};

// The NUL-separated strings of a /proc file.
std::vector<std::string> ProcStrings(const std::string& path) {
  std::vector<std::string> strings;
  std::ifstream in(path, std::ios::binary);
  for (std::string item; std::getline(in, item, '\0');) strings.push_back(item);
  return strings;
}

bool Contains(const std::vector<std::string>& strings, const std::string& item) {
  for (const std::string& s : strings) {
    if (s == item) return true;
  }
  return false;
}

// The plug-in processes of the program started with `environment`: the
// environment tells this run's processes from another's.
std::vector<pid_t> PluginProcesses(const std::string& environment) {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (!proc) return pids;
  while (dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string base = "/proc/" + std::string(entry->d_name);
    if (Contains(ProcStrings(base + "/cmdline"), "--type=ppapi") &&
        Contains(ProcStrings(base + "/environ"), environment)) {
      pids.push_back(pid);
    }
  }
  ::closedir(proc);
  return pids;
}

TEST_F(PluginTest, APlayingTileShowsTheProducersFrames) {
  ASSERT_EQ(::access(kPlugin.c_str(), R_OK), 0) << "the video plug-in is not built: " << kPlugin;
  ASSERT_EQ(::access(kProducer.c_str(), X_OK), 0) << "the frame producer is not built";
  TempDir home;
  const std::string user = "8" + std::to_string(::getpid());
  ProducerFiles shared(user);
  const std::string embed = "tile" + user;
  // Over HTTP: an engine lets no web page navigate to a local file.
  TestHttpServer server;
  TestHttpServer::Response page;
  page.headers = {{"Content-Type", "text/html"}};
  page.body = "<title>tiles</title><body style='margin: 0'>"
              "<embed id='" + embed + "' type='application/x-ppapi-release' "
              "width='160' height='120' style='margin: 16px 24px'>"
              "<script>var got = []; var tile = document.getElementById('" + embed +
              "'); tile.addEventListener('message', function (event) {"
              " got.push(event.data); });</script>";
  server.Route("/tiles.html", page);

  const std::string socket_path = home.path() + "/control.sock";
  BundleProcess vantir(kProgram, home.path());
  vantir.SetEnv("PLATFORM_CONTROL_SOCKET", socket_path);
  ASSERT_TRUE(vantir.Start({}));
  ASSERT_TRUE(control_.Connect(socket_path)) << ReadFile(vantir.output_path());
  ASSERT_TRUE(WaitFor(
      [&] {
        Json::Value request;
        request["cmd"] = "windows";
        const Json::Value windows = Ask(request)["windows"];
        if (windows.size() != 1 || !windows[0]["browser"].isInt()) return false;
        browser_ = windows[0]["browser"].asInt();
        return true;
      },
      std::chrono::seconds(30)));
  // Until the first document exists, scripts are refused.
  Json::Value navigate;
  navigate["cmd"] = "eval";
  navigate["browser"] = browser_;
  navigate["script"] = "location.href = '" + server.Url("/tiles.html") + "'";
  ASSERT_TRUE(WaitFor([&] { return Ask(navigate)["ok"].asBool(); }, std::chrono::seconds(30)));

  Json::Value messages;
  ASSERT_TRUE(WaitForMessage("pluginLoaded", &messages)) << ReadFile(vantir.output_path());
  // Nothing drawn before playing.
  EXPECT_FALSE(Frame(embed)["ok"].asBool());

  BundleProcess producer(kProducer, home.path());
  ASSERT_TRUE(producer.Start({"--user", user, "--width", "64", "--height", "48"}));
  ASSERT_TRUE(WaitFor([&] { return ::access(("/tmp/" + user + "SHM").c_str(), F_OK) == 0; },
                      std::chrono::seconds(30)));
  Eval("tile.postMessage({command: 'playAV', userNumber: '" + user +
       "', isSelf: false, audioOnly: 0, applyClip: false})");
  ASSERT_TRUE(WaitForMessage("playFirstFrameNotify", &messages)) << messages;
  Json::Value complete;
  complete["command"] = "playAVCompleteNotify";
  complete["isSucessed"] = true;
  EXPECT_EQ(messages[1], complete) << messages;

  const Json::Value first = Frame(embed);
  ASSERT_TRUE(first["ok"].asBool()) << first;
  EXPECT_EQ(first["width"], 160);
  EXPECT_EQ(first["height"], 120);
  const std::string pixels = ReadFile(first["file"].asString());
  ASSERT_EQ(pixels.size(), 160u * 120u * 4u);
  bool varied = false;
  for (size_t i = 0; i + 4 <= pixels.size() && !varied; i += 4) {
    varied = pixels.compare(i, 3, pixels, 0, 3) != 0;
  }
  EXPECT_TRUE(varied) << "the frame is one colour";
  // The producer keeps the tile moving.
  EXPECT_TRUE(
      WaitFor([&] { return Frame(embed)["flushes"].asInt64() > first["flushes"].asInt64(); },
              std::chrono::seconds(30)));

  // Where the window keeps tiles of its own, the tile sits on the embed
  // and shows the flushed image.
  Json::Value tiles_request;
  tiles_request["cmd"] = "plugin_tiles";
  tiles_request["browser"] = browser_;
  if (Ask(tiles_request)["ok"].asBool()) {
    Json::Value tile;
    ASSERT_TRUE(WaitFor(
        [&] {
          tile = Ask(tiles_request)["tiles"][0];
          return tile["visible"].asBool() && tile["centre"].size() == 4;
        },
        std::chrono::seconds(30)))
        << tile;
    Json::Value place(Json::arrayValue);
    for (int value : {24, 16, 160, 120}) place.append(value);
    EXPECT_EQ(tile["widget"], place) << tile;
    // The tile draws the producer's frame: its middle is neither empty
    // nor the page's white.
    const Json::Value& centre = tile["centre"];
    EXPECT_GT(centre[3].asInt(), 200) << tile;
    EXPECT_FALSE(centre[0] == 255 && centre[1] == 255 && centre[2] == 255) << tile;
  }

  // A plug-in process that dies is replaced: the embed loads again and
  // plays when asked.
  const std::string environment = "HOME=" + home.path();
  const std::vector<pid_t> plugins = PluginProcesses(environment);
  ASSERT_EQ(plugins.size(), 1u);
  ASSERT_EQ(::kill(plugins[0], SIGKILL), 0);
  ASSERT_TRUE(WaitForMessage("pluginLoaded", &messages, 2)) << messages;
  const std::vector<pid_t> replaced = PluginProcesses(environment);
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_NE(replaced[0], plugins[0]);
  Eval("tile.postMessage({command: 'playAV', userNumber: '" + user +
       "', isSelf: false, audioOnly: 0, applyClip: false})");
  ASSERT_TRUE(WaitForMessage("playFirstFrameNotify", &messages, 2)) << messages;
  const Json::Value again = Frame(embed);
  ASSERT_TRUE(again["ok"].asBool()) << again;
  EXPECT_EQ(again["width"], 160);

  producer.Signal(SIGTERM);
  producer.Wait(std::chrono::seconds(30));
  vantir.Signal(SIGTERM);
  EXPECT_EQ(0, vantir.Wait(std::chrono::seconds(30))) << ReadFile(vantir.output_path());
}

}  // namespace
}  // namespace e2e
