// Pages that embed the tests' echo plug-in, in a real browser process with
// real renderer and plug-in processes: messages both ways, the view size,
// the "plugin_frame" control request, embeds that host nothing, and a
// plug-in process that dies and is started again.
#include <json/json.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ControlReply.h"
#include "ControlServer.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/cef_request_context_handler.h"
#include "include/cef_web_plugin.h"
#include "include/cef_task.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

// The type the embeds use; the command line below ties it to the echo plug-in.
const char kEchoMime[] = "application/x-test-echo";
// The echo plug-in under more types, for the request contexts' policy.
const char kPolicyMimes[] = ";application/x-test-detect;application/x-test-blocked"
                            ";application/x-test-disabled";

// The directory for the pages and the framework's log. The environment sets it before any test
// runs and deletes it after shutdown.
std::string g_dir;

// Registers the test plug-ins with the browser process and keeps a record of plug-in process
// launches, from which the tests see whether a process was started, shared or replaced.
class PluginTestApp : public CefApp, public CefBrowserProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override {
    // An empty type means the browser process; the switches are added only there.
    if (!process_type.empty()) return;
    command_line->AppendSwitch("ppapi-out-of-process");
    // Two plug-ins are registered: "other.plugin", which no test may see launched, and the echo
    // plug-in with four types. The order matters to the test that lists the plug-ins.
    command_line->AppendSwitchWithValue(
        "register-pepper-plugins",
        std::string("other.plugin;application/x-other,") + ECHO_PLUGIN_PATH + ";" + kEchoMime +
            kPolicyMimes);
  }
  void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) override {
    // Renderers and other helpers are launched through this call too, so only the plug-in type is
    // recorded.
    if (command_line->GetSwitchValue("type") == "ppapi") {
      std::lock_guard<std::mutex> guard(lock_);
      plugin_launches_.push_back(command_line->GetSwitchValue("plugin-path").ToString());
      if (!CefCurrentlyOn(TID_IO)) launches_off_io_++;
    }
  }

  // The plug-in path of each plug-in process launch so far.
  std::vector<std::string> PluginLaunches() {
    std::lock_guard<std::mutex> guard(lock_);
    return plugin_launches_;
  }
  // Plug-in processes are launched on the IO thread.
  int LaunchesOffIo() {
    std::lock_guard<std::mutex> guard(lock_);
    return launches_off_io_;
  }

 private:
  // Launches happen on the IO thread, while the test reads them.
  std::mutex lock_;
  std::vector<std::string> plugin_launches_;
  int launches_off_io_ = 0;

  IMPLEMENT_REFCOUNTING(PluginTestApp);
};

// Lets the tests reach the app without owning it. The environment holds the reference, and the
// pointer is valid from its SetUp to its TearDown.
PluginTestApp* g_app = nullptr;

// Runs the framework's loop on this thread until the condition holds or the time is up. The
// condition is tested first, so one that already holds costs nothing. With a condition that stays
// false it serves as a plain wait that keeps events flowing.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The UI thread's work advances only through this call, so a plain sleep in a test would stop
    // the browser as well.
    CefDoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text that is not JSON comes back as a marked string: it differs from the expected value, and the
// failure message shows what was received.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  if (!reader.parse(text, value)) return Json::Value("unparsed: " + text);
  return value;
}

// Starts the framework once for the whole program, because it cannot be initialized again in a
// process after CefShutdown.
class PluginEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/cef-plugin-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    g_dir = pattern;
    // The library has to be loaded before anything from the framework is used, and that includes
    // the settings object below, whose strings the library manages.
    ASSERT_TRUE(loader_.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    CefSettings settings;
    settings.no_sandbox = 1;
    settings.browser_subprocess_path = CEF_TEST_HELPER_PATH;
    // CountInLog reads this file to see what the framework reported about dead plug-in processes.
    settings.log_file = g_dir + "/framework.log";
    settings.log_severity = LOGSEVERITY_INFO;
    app_ = new PluginTestApp();
    g_app = app_.get();
    // Static because CefMainArgs keeps the pointer it is given and does not copy the arguments.
    static char program[] = "platform_cef_plugin_tests";
    static char* argv[] = {program, nullptr};
    ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), settings, app_.get(), nullptr));
  }

  // Shutdown comes first, while the app still exists. Only then can leftover child processes be
  // counted and the directory with the open log be removed.
  void TearDown() override {
    CefShutdown();
    EXPECT_EQ(cef_testing::UnreapedChildren(), 0);
    app_ = nullptr;
    g_app = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
  }

 private:
  CefTestingLibraryLoader loader_;
  CefRefPtr<PluginTestApp> app_;
};

// Initializing this constant registers the environment before main runs the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PluginEnvironment);

// Keeps the few facts the tests wait for: the browser once it is created, how often loading has
// stopped, and whether the browser has closed.
class PageClient : public CefClient, public CefLifeSpanHandler, public CefLoadHandler {
 public:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override { browser_ = browser; }
  void OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) override { closed_ = true; }
  void OnLoadingStateChange(CefRefPtr<CefBrowser> /*browser*/, bool is_loading, bool,
                            bool) override {
    if (!is_loading) ++loads_;
  }

  CefRefPtr<CefBrowser> browser_;
  bool closed_ = false;
  int loads_ = 0;

 private:
  IMPLEMENT_REFCOUNTING(PageClient);
};

// Every message an embed gets lands in window.got[id].
const char kCollector[] =
    "<script>var got = {};"
    "function collect(id) { got[id] = [];"
    "  document.getElementById(id).addEventListener('message',"
    "      function (event) { got[id].push(event.data); }); }"
    "</script>";

class PluginProcessTest : public ::testing::Test {
 protected:
  // Waits for each browser to be gone, because CefShutdown requires all of them to be closed. The
  // close is forced, so no page can hold it up, and browsers that have closed already are skipped.
  void TearDown() override {
    for (const CefRefPtr<PageClient>& client : clients_) {
      if (client->closed_) continue;
      client->browser_->GetHost()->CloseBrowser(true);
      EXPECT_TRUE(WaitUntil([&] { return client->closed_; }));
    }
  }

  // A browser on a page of `body`, loaded, in `context` (null: the global
  // one).
  int Open(const std::string& name, const std::string& body,
           CefRefPtr<CefRequestContext> context = nullptr) {
    const std::string path = g_dir + "/" + name;
    // The stream is a temporary, so the file is closed and complete when this statement ends,
    // before the browser loads it. The collector goes ahead of the body so that its scripts can
    // call collect.
    std::ofstream(path) << "<title>" << name << "</title>" << kCollector << body;
    CefRefPtr<PageClient> client = new PageClient();
    CefWindowInfo window_info;
    CefBrowserSettings settings;
    // Creation alone is not enough for the tests, which read page variables right away, so the
    // first end of loading is awaited too.
    if (!CefBrowserHost::CreateBrowserSync(window_info, client.get(), "file://" + path, settings,
                                           nullptr, context) ||
        !WaitUntil([&] { return client->loads_ > 0; })) {
      ADD_FAILURE() << "page " << name << " did not load";
      // Browser identifiers start above 0, so callers test for 0 to stop after a failed load.
      return 0;
    }
    // Only pages that loaded are kept, which lets TearDown use browser_ without checking it.
    clients_.push_back(client);
    return client->browser_->GetIdentifier();
  }

  // A script that throws or gets no answer yields a "failed:" string, not a test failure, so
  // callers can poll with it and still see the reason in a failed comparison.
  static Json::Value Eval(int browser, const std::string& script) {
    const cef_testing::EvalResult result = cef_testing::Evaluate(browser, script);
    if (!result.answered || !result.ok) return Json::Value("failed: " + result.text);
    return Parse(result.text);
  }

  // The messages the embed got, once there are at least `count`.
  static Json::Value Received(int browser, const std::string& id, unsigned count) {
    // Asks the page again and again, as the messages arrive on their own time. On a timeout the
    // last answer is returned without a failure, so callers must check the size; there may also be
    // more than `count` messages.
    Json::Value got;
    WaitUntil([&] {
      got = Eval(browser, "got['" + id + "']");
      return got.isArray() && got.size() >= count;
    });
    return got;
  }

  // The control socket's answer to plugin_frame.
  static Json::Value PluginFrame(const Json::Value& browser, const Json::Value& element) {
    // The arguments are JSON values and not an int and a string, so that a test can also send a
    // wrong type or null.
    Json::Value request(Json::objectValue);
    request["cmd"] = "plugin_frame";
    request["browser"] = browser;
    request["element"] = element;
    Json::Value answer;
    bool answered = false;
    // The reply is a callback, so the answer is taken from the loop's later work if it has not
    // come by the time the call returns.
    platform::ControlServer::HandleLine(Json::FastWriter().write(request),
                                        platform::ControlReply([&](const Json::Value& value) {
                                          answer = value;
                                          answered = true;
                                        }));
    EXPECT_TRUE(WaitUntil([&] { return answered; }));
    return answer;
  }

  // The control socket's plug-in tiles of the browser; null when this
  // engine keeps none.
  static Json::Value Tiles(int browser) {
    Json::Value request(Json::objectValue);
    request["cmd"] = "plugin_tiles";
    request["browser"] = browser;
    Json::Value answer;
    bool answered = false;
    platform::ControlServer::HandleLine(Json::FastWriter().write(request),
                                        platform::ControlReply([&](const Json::Value& value) {
                                          answer = value;
                                          answered = true;
                                        }));
    EXPECT_TRUE(WaitUntil([&] { return answered; }));
    // Null and an empty array mean different things: null is an engine without tiles, and an empty
    // array is a browser that has none at the moment. Tests branch on the first and wait for the
    // second.
    return answer["ok"].asBool() ? answer["tiles"] : Json::Value();
  }

  // The first tile of the browser once `done` holds for it.
  static Json::Value TileWhen(int browser, const std::function<bool(const Json::Value&)>& done) {
    // After ten seconds the last tile seen is returned even if `done` never held, so the caller's
    // comparison fails and prints it.
    Json::Value tile;
    WaitUntil(
        [&] {
          const Json::Value tiles = Tiles(browser);
          tile = tiles.size() > 0 ? tiles[0] : Json::Value();
          return !tile.isNull() && done(tile);
        },
        10);
    return tile;
  }

  // In the order the pages were opened, so back() is the latest one.
  std::vector<CefRefPtr<PageClient>> clients_;
};

TEST_F(PluginProcessTest, PageAndInstanceTalkBothWays) {
  const int browser =
      Open("echo.html",
           "<embed id='tile1001' type='application/x-test-echo' "
           "width='64' height='48' data-extra='x'>"
           "<script>collect('tile1001');"
           "var e = document.getElementById('tile1001');"
           "var direct = [];"
           "e.onmessage = function (event) {"
           "  if (event.target !== e || event.type !== 'message') throw 'bad event';"
           "  direct.push(event.data); };"
           // A throwing listener stops neither the others nor later messages.
           "e.addEventListener('message', function () { throw new Error('boom'); });"
           "</script>");
  ASSERT_NE(browser, 0);
  // Init (the first attribute is the id), then the view.
  Json::Value got = Received(browser, "tile1001", 2);
  ASSERT_EQ(got.size(), 2u) << got;
  // The five attributes are id, type, width, height and data-extra.
  EXPECT_EQ(got[0], Parse("{\"loaded\":\"tile1001\",\"attributes\":5}"));
  EXPECT_EQ(got[1], Parse("{\"view\":{\"width\":64,\"height\":48}}"));

  // What the page posts, and what comes back inside the echo.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"\"text\"", "\"text\""},
      {"42", "42"},
      {"-2.5", "-2.5"},
      {"true", "true"},
      {"false", "false"},
      {"null", "null"},
      {"undefined", "null"},
      {"{\"command\":\"playAV\",\"userNumber\":\"1001\",\"isSelf\":false,\"audioOnly\":0}",
       "{\"command\":\"playAV\",\"userNumber\":\"1001\",\"isSelf\":false,\"audioOnly\":0}"},
      {"[1,\"a\",{\"b\":[]}]", "[1,\"a\",{\"b\":[]}]"}};
  for (const auto& value : values) {
    // Nothing is awaited between the posts, so the later check by position also shows that the
    // echoes keep their order.
    Eval(browser, "document.getElementById('tile1001').postMessage(" + value.first + ")");
  }
  // A value without a JSON form throws in the page and sends nothing.
  EXPECT_EQ(Eval(browser,
                 "var c = {}; c.c = c;"
                 "try { e.postMessage(c); 'sent'; } catch (error) { 'threw'; }"),
            "threw");
  // Two opening messages and nine echoes make 11. The cyclic value posted last must not add a
  // twelfth.
  got = Received(browser, "tile1001", 2 + values.size());
  ASSERT_EQ(got.size(), 2 + values.size()) << got;
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(got[static_cast<int>(2 + i)]["echo"], Parse(values[i].second)) << values[i].first;
  }
  // The onmessage handler was set in the same script as the embed's other listeners, so it has
  // missed nothing and counts the same 11 as the collector.
  EXPECT_EQ(Eval(browser, "direct.length"), Json::Value(static_cast<int>(2 + values.size())));

  // A removed listener hears nothing more; onmessage still does.
  Eval(browser,
       "var removed = []; function hear(event) { removed.push(event.data); }"
       "e.addEventListener('message', hear); e.addEventListener('message', hear);"
       "e.postMessage('once');");
  // Waits for the echo of 'once' before the listener is removed; otherwise it might arrive with
  // nobody left to record it.
  Received(browser, "tile1001", 3 + values.size());
  Eval(browser, "e.removeEventListener('message', hear); e.postMessage('after');");
  // The collector has the echo of 'after' by now, so a removed listener that still listened would
  // have recorded it too.
  got = Received(browser, "tile1001", 4 + values.size());
  // The listener was added twice but heard the message once, as with any DOM event target.
  EXPECT_EQ(Eval(browser, "removed"), Parse("[{\"echo\":\"once\"}]"));
  EXPECT_EQ(Eval(browser, "direct[direct.length - 1]"), Parse("{\"echo\":\"after\"}"));
}

TEST_F(PluginProcessTest, PluginFrameAnswersTheLastFlushedImage) {
  const int browser = Open("frame.html",
                           "<embed id='sized' type='application/x-test-echo' width='20' "
                           "height='12'><embed id='default' type='application/x-test-echo'>"
                           "<embed id='units' type='application/x-test-echo' width=' 32px' "
                           "height='50%'><embed id='bad' type='application/x-test-echo' "
                           "width='-5' height='x'>"
                           "<script>collect('sized'); collect('default'); collect('units');"
                           "collect('bad');</script>");
  ASSERT_NE(browser, 0);
  Received(browser, "sized", 2);
  // Missing or unusable sizes fall back to 300 x 150, each on its own.
  const std::vector<std::pair<std::string, std::string>> views = {
      {"default", "{\"width\":300,\"height\":150}"},
      {"units", "{\"width\":32,\"height\":150}"},
      {"bad", "{\"width\":300,\"height\":150}"}};
  for (const auto& view : views) {
    // Each side is judged alone: ' 32px' is read as 32, while the '50%' beside it falls back to
    // 150. Entry 1 is the view message, as entry 0 reports the Init.
    EXPECT_EQ(Received(browser, view.first, 2)[1]["view"], Parse(view.second)) << view.first;
  }

  const Json::Value answer = PluginFrame(browser, "sized");
  ASSERT_TRUE(answer["ok"].asBool()) << answer;
  EXPECT_EQ(answer["width"], 20);
  EXPECT_EQ(answer["height"], 12);
  // The number of flushes depends on how many view changes the instance has seen, so only a lower
  // bound is certain.
  EXPECT_GE(answer["flushes"].asInt(), 1);
  const std::string pixels = ReadFile(answer["file"].asString());
  // Four bytes a pixel and no padding between the rows, 960 bytes in all; the offsets below rely
  // on that.
  ASSERT_EQ(pixels.size(), 20u * 12u * 4u);
  // Rows top first; B = x, G = y, R = 0x80, A = 0xFF.
  for (const auto& point : {std::make_pair(0, 0), std::make_pair(19, 0), std::make_pair(3, 11)}) {
    // The point (3, 11) lies at (11 * 20 + 3) * 4 = 892. Its blue must be 3 and its green 11, so
    // swapped axes or rows from the bottom up would show.
    const size_t at = (static_cast<size_t>(point.second) * 20 + point.first) * 4;
    EXPECT_EQ(static_cast<uint8_t>(pixels[at]), point.first);
    EXPECT_EQ(static_cast<uint8_t>(pixels[at + 1]), point.second);
    EXPECT_EQ(static_cast<uint8_t>(pixels[at + 2]), 0x80);
    EXPECT_EQ(static_cast<uint8_t>(pixels[at + 3]), 0xFF);
  }
  struct stat info {};
  ASSERT_EQ(::stat(answer["file"].asString().c_str(), &info), 0);
  // The mask 077 picks the rights of group and others: what the plug-in drew is for this user
  // alone.
  EXPECT_EQ(info.st_mode & 077, 0u);

  // Requests that name no instance.
  const std::vector<std::pair<Json::Value, Json::Value>> refused = {
      {browser, "missing"}, {browser + 100, "sized"}, {"1", "sized"}, {browser, Json::Value()}};
  // In turn an unknown element, an unknown browser, a browser given as a string and an element
  // that is null. Each has to be answered with an error text and not left without a reply.
  for (const auto& request : refused) {
    const Json::Value refusal = PluginFrame(request.first, request.second);
    EXPECT_FALSE(refusal["ok"].asBool()) << refusal;
    EXPECT_TRUE(refusal["error"].isString()) << refusal;
  }
}

TEST_F(PluginProcessTest, EmbedsThatHostNothing) {
  // Unregistered or registered to a plug-in that is not there, no type, a
  // failing Init: no instance, no message, and postMessage does nothing.
  const int browser =
      Open("nothing.html",
           "<embed id='unknown' type='application/x-unknown'>"
           "<object id='untyped'></object>"
           "<embed id='failing' type='application/x-test-echo' fail='1'>"
           "<embed id='missing' type='application/x-other'>"
           "<embed id='upper' type='APPLICATION/X-TEST-ECHO'>"
           "<script>['unknown', 'untyped', 'failing', 'missing', 'upper'].forEach(function (id) {"
           "  collect(id); document.getElementById(id).postMessage('hello'); });</script>");
  ASSERT_NE(browser, 0);
  // Type names match in any case: this one loads, and its answers come after
  // everything the others could have sent.
  EXPECT_EQ(Received(browser, "upper", 3)[2], Parse("{\"echo\":\"hello\"}"));
  EXPECT_TRUE(PluginFrame(browser, "upper")["ok"].asBool());
  // Their message lists exist but are empty, since collect was called for each id before anything
  // was posted.
  for (const char* id : {"unknown", "untyped", "failing", "missing"}) {
    EXPECT_EQ(Eval(browser, std::string("got['") + id + "'].length"), 0) << id;
    EXPECT_FALSE(PluginFrame(browser, id)["ok"].asBool()) << id;
  }
  // Covers all launches since the program began, not just this test's: a registered plug-in whose
  // file is missing must not even be tried.
  for (const std::string& path : g_app->PluginLaunches()) EXPECT_NE(path, "other.plugin");
}

// Reads the whole log anew on each call, so it can be polled while the framework is still writing.
// The log is shared by all tests, so a line that may have appeared before needs a count taken
// beforehand to compare with.
size_t CountInLog(const std::string& text) {
  const std::string log = ReadFile(g_dir + "/framework.log");
  size_t count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

TEST_F(PluginProcessTest, ADeadPluginProcessIsReplacedThreeTimesAMinute) {
  const int first = Open("dies.html",
                         "<embed id='tile' type='application/x-test-echo' width='8' height='8'>"
                         "<script>collect('tile'); var e = document.getElementById('tile');"
                         "</script>");
  const int second = Open("shares.html",
                          "<embed id='tile' type='application/x-test-echo' width='4' height='4'>"
                          "<script>collect('tile');</script>");
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  Received(first, "tile", 2);
  Received(second, "tile", 2);
  // Decides what the test can expect: without tiles the engine does not report the element's box,
  // and a new instance gets the size from the attributes, 8 x 8, every time.
  const bool tiles = !Tiles(first).isNull();
  // Taken before the first death, as earlier tests may have left such lines in the log.
  const size_t gone_lines = CountInLog("instance(s) ended with it");

  struct Death {
    // Run in the first page before its instance dies.
    const char* before;
    // The view the first page's new instance gets: the element's size now
    // (where the engine reports the element's box; else its attributes').
    int width;
    int height;
  };
  // Three deaths, as many as the limit forgives. The style set before the second stays on the
  // element, so the third also comes back at 20 x 10.
  const Death deaths[] = {
      {"", 8, 8},
      {"e.style.width = '20px'; e.style.height = '10px'", 20, 10},
      {"", 20, 10},
  };
  // How many messages each page should have by now, starting with the loaded and view messages.
  // With tiles the first page goes from 2 to 5, 9 and 12 over the three rounds and the second from
  // 2 to 8.
  unsigned first_count = 2;
  unsigned second_count = 2;
  for (const Death& death : deaths) {
    const int width = tiles ? death.width : 8;
    const int height = tiles ? death.height : 8;
    Json::Value view(Json::objectValue);
    view["width"] = width;
    view["height"] = height;
    SCOPED_TRACE(view.toStyledString());
    // The new size sends one more view message to the living instance. Waiting for it makes sure
    // that the size is known before the process dies.
    if (*death.before && tiles) {
      Eval(first, death.before);
      ++first_count;
      ASSERT_EQ(Received(first, "tile", first_count)[first_count - 1]["view"], view);
    }
    const size_t launches = g_app->PluginLaunches().size();
    // The plug-in kills itself before it echoes, so this message adds nothing to the count and the
    // next two entries come from the new instance.
    Eval(first, "e.postMessage('exit')");
    // Each page's embed gets a new instance, which loads and echoes again.
    Json::Value got = Received(first, "tile", first_count + 2);
    ASSERT_EQ(got.size(), first_count + 2) << got;
    // A new instance gets the same four attributes as the first one: id, type, width and height.
    EXPECT_EQ(got[first_count], Parse("{\"loaded\":\"tile\",\"attributes\":4}"));
    EXPECT_EQ(got[first_count + 1]["view"], view);
    got = Received(second, "tile", second_count + 2);
    EXPECT_EQ(got[second_count]["loaded"], "tile") << got;
    EXPECT_EQ(got[second_count + 1]["view"], Parse("{\"width\":4,\"height\":4}")) << got;
    first_count += 2;
    second_count += 2;
    Eval(first, "e.postMessage('again')");
    ++first_count;
    EXPECT_EQ(Received(first, "tile", first_count)[first_count - 1],
              Parse("{\"echo\":\"again\"}"));
    // One new process serves both pages.
    EXPECT_EQ(g_app->PluginLaunches().size(), launches + 1);
    EXPECT_EQ(g_app->PluginLaunches().back(), ECHO_PLUGIN_PATH);
    EXPECT_TRUE(PluginFrame(second, "tile")["ok"].asBool());
    if (tiles) {
      // The tile draws the new instance's images, not the dead one's.
      const Json::Value tile = TileWhen(first, [&](const Json::Value& t) {
        return t["visible"].asBool() && t["widget"][2] == width;
      });
      // The count starts over with the new instance. A larger number would mean that the dead
      // one's flushes were still included.
      EXPECT_EQ(tile["flushes"], 1) << tile;
      Json::Value centre(Json::arrayValue);
      // Blue and green are the pixel's own position, so for 20 x 10 the centre reads 10, 5, 128,
      // 255.
      for (int value : {width / 2, height / 2, 128, 255}) centre.append(value);
      EXPECT_EQ(tile["centre"], centre) << tile;
    }
  }
  // One line for each death and not for each page, although two instances ended each time.
  EXPECT_EQ(CountInLog("instance(s) ended with it"), gone_lines + 3);
  EXPECT_EQ(g_app->LaunchesOffIo(), 0);

  // The fourth death within the minute: the embeds stay without instances.
  const size_t launches = g_app->PluginLaunches().size();
  Eval(first, "e.postMessage('exit')");
  // The fourth death counts the three that were forgiven, and the two embeds are one in each page.
  const std::string limit_line = "died 4 times within a minute; its 2 embed(s)";
  EXPECT_TRUE(WaitUntil([&] { return CountInLog(limit_line) > 0; }));
  EXPECT_FALSE(PluginFrame(first, "tile")["ok"].asBool());
  EXPECT_FALSE(PluginFrame(second, "tile")["ok"].asBool());
  Eval(first, "e.postMessage('unheard')");
  // A second of running the loop gives a wrong restart or a stray message time to show up before
  // the counts are compared.
  WaitUntil([] { return false; }, 1);
  EXPECT_EQ(Eval(first, "got['tile'].length"), Json::Value(static_cast<int>(first_count)));
  EXPECT_EQ(Eval(second, "got['tile'].length"), Json::Value(static_cast<int>(second_count)));
  EXPECT_EQ(g_app->PluginLaunches().size(), launches);
  // The line is written once for the plug-in and not once for each embed that stays empty.
  EXPECT_EQ(CountInLog(limit_line), 1u);
  if (tiles) {
    EXPECT_TRUE(WaitUntil([&] { return Tiles(first).size() == 0; }));
  }

  // The browsers live on; a new embed starts a new process.
  EXPECT_EQ(Eval(first, "1 + 1"), 2);
  const int third = Open("again.html",
                         "<embed id='tile' type='application/x-test-echo' width='4' height='4'>"
                         "<script>collect('tile');</script>");
  ASSERT_NE(third, 0);
  Received(third, "tile", 2);
  // The limit stops the replacement of dead processes and not the first start for a new embed, so
  // this launch goes through right after a refused one.
  EXPECT_EQ(g_app->PluginLaunches().size(), launches + 1);
  EXPECT_TRUE(PluginFrame(third, "tile")["ok"].asBool());
}

TEST_F(PluginProcessTest, InstancesEndWithTheirPage) {
  const char kTile[] =
      "<embed id='tile' type='application/x-test-echo' width='4' height='4'>"
      "<script>collect('tile');</script>";
  const int leaving = Open("leaving.html", kTile);
  const int crashing = Open("crashing.html", kTile);
  const int staying = Open("staying.html", kTile);
  ASSERT_NE(staying, 0);
  // All three instances must be running before two of the pages go, or the checks below could pass
  // for embeds that never had one.
  for (int browser : {leaving, crashing, staying}) Received(browser, "tile", 2);

  // A new document, and a renderer that dies: their instances go.
  std::ofstream(g_dir + "/plain.html") << "<title>plain</title>";
  // The relative address resolves against the page's own file URL and so finds the file just
  // written to g_dir.
  Eval(leaving, "location.href = 'plain.html'");
  ASSERT_TRUE(cef_testing::KillRenderer(crashing));
  for (int browser : {leaving, crashing}) {
    // The instance ends some time after its page does, as the news has to cross processes, so the
    // refusal is polled for.
    EXPECT_TRUE(WaitUntil([&] { return !PluginFrame(browser, "tile")["ok"].asBool(); })) << browser;
  }
  // The plug-in process serves on.
  Eval(staying, "document.getElementById('tile').postMessage('still')");
  // The third entry follows the loaded and view messages. A restarted process would have put
  // another loaded message there instead.
  EXPECT_EQ(Received(staying, "tile", 3)[2], Parse("{\"echo\":\"still\"}"));
  EXPECT_TRUE(PluginFrame(staying, "tile")["ok"].asBool());
}

TEST_F(PluginProcessTest, TheTileFollowsItsElement) {
  const int browser =
      Open("tiles.html",
           "<body style='margin: 0; height: 3000px; width: 3000px'>"
           "<embed id='tile' type='application/x-test-echo' width='64' height='48' "
           "style='position: absolute; left: 30px; top: 50px'>"
           "<script>collect('tile'); var e = document.getElementById('tile');</script>");
  ASSERT_NE(browser, 0);
  Received(browser, "tile", 2);
  // Checked only after the instance has reported in, so that a browser whose tile is still to come
  // is not taken for an engine without tiles.
  if (Tiles(browser).isNull()) GTEST_SKIP() << "this engine draws no plug-in tiles";

  // The widget is x, y, width and height in the view.
  Json::Value widget(Json::arrayValue);
  for (int value : {30, 50, 64, 48}) widget.append(value);
  Json::Value tile = TileWhen(browser, [&](const Json::Value& t) { return t["widget"] == widget; });
  ASSERT_EQ(tile["widget"], widget) << tile;
  EXPECT_EQ(tile["element"], "tile");
  // The echo image's pixel (32, 24), drawn where the page shows it.
  EXPECT_EQ(tile["centre"], Parse("[32,24,128,255]")) << tile;

  // A script to run in the page and where the tile has to be afterwards.
  struct Move {
    const char* script;
    // The widget's place in the view; empty: hidden.
    std::vector<int> widget;
  };
  // Each step builds on the ones before. The widget's place is the page position less the scroll
  // offset: an element at (100, 20) scrolled by (130, 35) lies at (-30, -15). The body measures
  // 3000 px each way, so the page has room for these scrolls.
  const Move moves[] = {
      {"e.style.left = '100px'; e.style.top = '20px'", {100, 20, 64, 48}},
      {"scrollTo(0, 15)", {100, 5, 64, 48}},
      {"scrollTo(40, 15)", {60, 5, 64, 48}},
      // Partly above and left of the view.
      {"scrollTo(130, 35)", {-30, -15, 64, 48}},
      {"scrollTo(0, 0); e.style.width = '80px'; e.style.height = '60px'", {100, 20, 80, 60}},
      {"e.style.display = 'none'", {}},
      {"e.style.display = ''; e.style.left = '10px'", {10, 20, 80, 60}},
      {"e.style.visibility = 'hidden'", {}},
      {"e.style.visibility = ''; document.body.insertBefore(document.createElement('p'), e);"
       "e.style.position = 'static'; document.body.firstChild.style.height = '70px';"
       "document.body.firstChild.style.margin = '0'",
       {0, 70, 80, 60}},
      {"e.remove()", {}},
      {"document.body.appendChild(e); e.style.position = 'absolute'; e.style.top = '200px'",
       {10, 200, 80, 60}},
  };
  for (const Move& move : moves) {
    Eval(browser, move.script);
    Json::Value expected(Json::arrayValue);
    for (int value : move.widget) expected.append(value);
    // Visibility is part of the condition, because the widget's numbers alone could still be those
    // of the previous step.
    tile = TileWhen(browser, [&](const Json::Value& t) {
      return move.widget.empty() ? !t["visible"].asBool()
                                 : t["visible"].asBool() && t["widget"] == expected;
    });
    // A hidden tile reports an empty widget list, so the same comparison serves both cases.
    EXPECT_EQ(tile["widget"], expected) << move.script << "\n" << tile;
  }

  // A new size reaches the instance, which draws at it.
  const Json::Value frame = PluginFrame(browser, "tile");
  // The tile was removed, put back and moved since the resize, and the instance still draws at the
  // last size.
  EXPECT_EQ(frame["width"], 80) << frame;
  EXPECT_EQ(frame["height"], 60) << frame;
  // The view's zoom scales the tile with the page.
  clients_.back()->browser_->GetHost()->SetZoomLevel(1.0);
  // Zoom level 1 is a factor of 1.2, so 10, 200, 80 and 60 become 12, 240, 96 and 72. Waiting for
  // x = 12 tells the zoomed place from the old one.
  tile = TileWhen(browser, [](const Json::Value& t) { return t["widget"][0] == 12; });
  EXPECT_EQ(tile["widget"], Parse("[12,240,96,72]")) << tile;

  // The tile goes with its document.
  std::ofstream(g_dir + "/plain.html") << "<title>plain</title>";
  Eval(browser, "location.href = 'plain.html'");
  EXPECT_TRUE(WaitUntil([&] { return Tiles(browser).size() == 0; }));
}

}  // namespace

namespace {

// What OnBeforePluginLoad was asked, one embed each.
struct PolicyQuestion {
  // The type also tells the embeds apart, since each one in the main frame uses its own.
  std::string mime;
  std::string url;
  // False for an embed in an iframe; the top origin is still that of the outermost page.
  bool main_frame;
  std::string top_origin;
  std::string name;
  std::string path;
  // The policy as it stood when the question came, before the handler wrote its own answer.
  cef_plugin_policy_t policy;
};

// A context's handler with an answer per type; it keeps what it was asked.
class PolicyHandler : public CefRequestContextHandler {
 public:
  bool OnBeforePluginLoad(const CefString& mime_type, const CefString& plugin_url,
                          bool is_main_frame, const CefString& top_origin_url,
                          CefRefPtr<CefWebPluginInfo> plugin_info,
                          cef_plugin_policy_t* plugin_policy) override {
    const std::string mime = mime_type.ToString();
    {
      // Held only while the question is stored. Choosing the answer below touches no shared state
      // that changes.
      std::lock_guard<std::mutex> guard(lock_);
      questions_.push_back({mime, plugin_url.ToString(), is_main_frame,
                            top_origin_url.ToString(),
                            plugin_info ? plugin_info->GetName().ToString() : "",
                            plugin_info ? plugin_info->GetPath().ToString() : "",
                            *plugin_policy});
    }
    struct Answer {
      const char* mime;
      cef_plugin_policy_t policy;
      bool changed;
    };
    // The return value decides whether the policy written counts. The last row writes a block but
    // returns false, so the default policy stays in force and that embed still loads.
    static const Answer kAnswers[] = {
        {"application/x-test-detect", PLUGIN_POLICY_DETECT_IMPORTANT, true},
        {"application/x-test-blocked", PLUGIN_POLICY_BLOCK, true},
        {"application/x-test-disabled", PLUGIN_POLICY_DISABLE, true},
        // A changed policy whose answer says "unchanged" does not count.
        {"application/x-test-echo", PLUGIN_POLICY_BLOCK, false},
    };
    for (const Answer& answer : kAnswers) {
      if (mime != answer.mime) continue;
      *plugin_policy = answer.policy;
      return answer.changed;
    }
    // A type without a row keeps the policy it came with.
    return false;
  }

  std::vector<PolicyQuestion> Questions() {
    // Returns a copy, so the caller can go through it while new questions are being added.
    std::lock_guard<std::mutex> guard(lock_);
    return questions_;
  }

 private:
  // Asked on the IO thread, read on the UI thread.
  std::mutex lock_;
  std::vector<PolicyQuestion> questions_;
  IMPLEMENT_REFCOUNTING(PolicyHandler);
};

}  // namespace

TEST_F(PluginProcessTest, TheContextsHandlerDecidesWhichEmbedsGetAnInstance) {
  CefRefPtr<PolicyHandler> handler = new PolicyHandler();
  // Built on the global context, so it shares that one's storage, but it has a handler of its own.
  // Pages opened without a context do not ask this handler.
  CefRefPtr<CefRequestContext> context =
      CefRequestContext::CreateContext(CefRequestContext::GetGlobalContext(), handler.get());
  ASSERT_TRUE(context);
  std::ofstream(g_dir + "/framed.html")
      << "<embed id='inner' type='application/x-test-echo' src='inner.bin'>";
  // Each id is also the end of its embed's type, which lets the checks below get from a question
  // back to its embed.
  const char* const kIds[] = {"echo", "detect", "blocked", "disabled"};
  std::string body;
  for (const char* id : kIds) {
    body += std::string("<embed id='") + id + "' type='application/x-test-" + id +
            "' src='movies/" + id + ".bin' width='10' height='10'>";
  }
  body += "<iframe id='frame' src='framed.html'></iframe><script>";
  for (const char* id : kIds) body += std::string("collect('") + id + "');";
  body += "</script>";
  const int browser = Open("policy.html", body, context);
  ASSERT_NE(browser, 0);

  // The policy to detect important content still gives the embed an instance here, just as the
  // ignored block does.
  for (const char* id : {"echo", "detect"}) {
    EXPECT_EQ(Received(browser, id, 1)[0]["loaded"], id) << id;
    EXPECT_TRUE(PluginFrame(browser, id)["ok"].asBool()) << id;
  }
  // To the page both refusals look alike: no message arrives and there is no frame to fetch.
  for (const char* id : {"blocked", "disabled"}) {
    EXPECT_EQ(Eval(browser, std::string("got['") + id + "'].length"), 0) << id;
    EXPECT_FALSE(PluginFrame(browser, id)["ok"].asBool()) << id;
  }
  const Json::Value tiles = Tiles(browser);
  if (!tiles.isNull()) {
    Json::Value tiled;
    // Three tiles are due: echo, detect and the one inside the iframe. They may come in any order,
    // so membership is checked and not position.
    WaitUntil([&] {
      tiled = Json::Value(Json::arrayValue);
      for (const Json::Value& tile : Tiles(browser)) tiled.append(tile["element"]);
      return tiled.size() >= 3;
    });
    for (const Json::Value& element : tiled) {
      EXPECT_TRUE(element == "echo" || element == "detect" || element == "inner") << tiled;
    }
  }

  // One question per embed, each under the default policy, with where the
  // embed is and which plug-in would serve it.
  std::vector<PolicyQuestion> questions;
  ASSERT_TRUE(WaitUntil([&] {
    questions = handler->Questions();
    // Four embeds in the page and one in the iframe; the exact count after the wait shows that
    // none was asked about twice.
    return questions.size() >= 5;
  }));
  EXPECT_EQ(questions.size(), 5u);
  const std::string folder = "file://" + g_dir + "/";
  for (const PolicyQuestion& question : questions) {
    SCOPED_TRACE(question.mime + " " + question.url);
    EXPECT_EQ(question.policy, PLUGIN_POLICY_ALLOW);
    EXPECT_EQ(question.top_origin, "file:///");
    EXPECT_EQ(question.path, ECHO_PLUGIN_PATH);
    const std::string file = std::filesystem::path(ECHO_PLUGIN_PATH).filename().string();
    // The name is the file name without its last extension, the same rule the registry's own test
    // covers.
    EXPECT_EQ(question.name, file.substr(0, file.rfind('.')));
    const std::string id = question.mime.substr(std::strlen("application/x-test-"));
    // The iframe's embed uses the echo type as well, so the frame flag and not the type tells the
    // two apart. Each address is resolved against the document that holds the embed.
    if (question.main_frame) {
      EXPECT_EQ(question.url, folder + "movies/" + id + ".bin");
    } else {
      EXPECT_EQ(question.mime, kEchoMime);
      EXPECT_EQ(question.url, folder + "inner.bin");
    }
  }
}

TEST_F(PluginProcessTest, TheFrameworkListsTheRegisteredPlugins) {
  class Visitor : public CefWebPluginInfoVisitor {
   public:
    explicit Visitor(std::vector<std::string>* seen, bool* released)
        : seen_(seen), released_(released) {}
    // The framework holds the last reference, so the destructor marks the end of the visit.
    // Waiting for it needs no knowledge of how many plug-ins there are.
    ~Visitor() override { *released_ = true; }
    bool Visit(CefRefPtr<CefWebPluginInfo> info, int count, int total) override {
      // The UI thread is the one that runs the test, so the visitor can write to the test's
      // variables without a lock.
      EXPECT_TRUE(CefCurrentlyOn(TID_UI));
      seen_->push_back(info->GetName().ToString() + "|" + info->GetPath().ToString() + "|" +
                       std::to_string(count) + "/" + std::to_string(total));
      return true;
    }

   private:
    std::vector<std::string>* seen_;
    bool* released_;
    IMPLEMENT_REFCOUNTING(Visitor);
  };
  std::vector<std::string> seen;
  bool released = false;
  CefVisitWebPluginInfo(new Visitor(&seen, &released));
  ASSERT_TRUE(WaitUntil([&] { return released; }));
  const std::string file = std::filesystem::path(ECHO_PLUGIN_PATH).filename().string();
  // One entry for each plug-in and not for each type, in the order of the switch: the echo plug-in
  // has four types and is listed once. The first is listed although its file is missing.
  const std::vector<std::string> expected = {
      "other|other.plugin|0/2",
      file.substr(0, file.rfind('.')) + "|" + ECHO_PLUGIN_PATH + "|1/2"};
  EXPECT_EQ(seen, expected);

  // A visitor that stops after the first hears no more.
  class First : public CefWebPluginInfoVisitor {
   public:
    explicit First(int* visits) : visits_(visits) {}
    bool Visit(CefRefPtr<CefWebPluginInfo>, int, int) override {
      ++*visits_;
      // False ends the visit; without that the second registered plug-in would raise the count to
      // 2.
      return false;
    }

   private:
    int* visits_;
    IMPLEMENT_REFCOUNTING(First);
  };
  int visits = 0;
  CefVisitWebPluginInfo(new First(&visits));
  WaitUntil([&] { return visits > 0; });
  // Leaves a second for a further visit that should not come, as the first wait ends with the
  // first call.
  WaitUntil([] { return false; }, 1);
  EXPECT_EQ(visits, 1);
}
