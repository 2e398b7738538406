// The page bridge end to end: pages in the real helper send queries to the
// engine host, which answers natively or through the real engine library.
#include <json/json.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BridgeTestSupport.h"
#include "PlatformJournal.h"
#include "Utility.h"
#include "gtest/gtest.h"
#include "include/cef_task.h"

namespace bridge_test {
namespace {

// The replies are compared as whole strings, so the line feed at the end belongs to the expected
// value. The invalid-parameter answer is plain text, with neither JSON around it nor a line feed.
const char kSuccess[] = "{\"code\":0,\"data\":\"\"}\n";
const char kInvalidParameter[] = "Failed since invalid parameter";
const char kInvalidSize[] = "{\"code\":-1,\"data\":\"Invalid window size\"}\n";

// Writes the text as a JSON string, which also serves as a script literal, so quotes, backslashes
// and line feeds in a request cannot end the literal early: a"b becomes "a\"b", outer quotes
// included.
std::string JsString(const std::string& text) {
  std::string literal = Json::FastWriter().write(Json::Value(text));
  literal.pop_back();  // the writer's line feed
  return literal;
}

// Each test starts with a host but without a browser, and calls OpenMain when it needs a page.
// Closing the main browser destroys the host, so the order of the teardown matters.
class BridgePageTest : public ::testing::Test {
 protected:
  void SetUp() override { runner_ = EnsureHost(); }

  void TearDown() override {
    // The second browser goes first, because closing the main one takes the host with it. A client
    // whose browser has already gone, as after an engine quit, returns true from Close at once.
    for (auto& client : {second_, main_}) {
      if (client) {
        EXPECT_TRUE(client->Close());
      }
    }
    // A test that opened no main browser still has its host here, since no close has destroyed it.
    DestroyHost();
  }

  // The new browser becomes the host's main one only because the host has none yet; the last check
  // proves that this happened, as replies and events depend on it.
  void OpenMain(const std::string& body = std::string()) {
    main_ = new BridgeClient();
    ASSERT_TRUE(main_->Open("file://" + WritePage("main.html", BridgePage(body))));
    ASSERT_EQ(main_->browser->GetIdentifier(), runner_->m_pBrowser->GetIdentifier());
  }

  // Returns when the script has run, not when the answer has come. The script first sets the key's
  // reply to null, so a key used again does not show its old answer.
  void Ask(CefRefPtr<BridgeClient> client, const std::string& key, const std::string& request,
           const std::string& frame = std::string()) {
    Eval(client->browser, "window.ask(" + JsString(key) + ", " + JsString(request) + ")", frame);
  }
  // Null means that no answer has arrived yet. A failed query gives an object with the members
  // failure and message instead of a string.
  Json::Value Reply(CefRefPtr<BridgeClient> client, const std::string& key,
                    const std::string& frame = std::string()) {
    return Eval(client->browser, "window.replies[" + JsString(key) + "]", frame);
  }
  // The answer to `key`, waited for.
  Json::Value AwaitReply(CefRefPtr<BridgeClient> client, const std::string& key,
                         const std::string& frame = std::string()) {
    // A time-out is recorded under the key and the null reply is still returned, so the caller's
    // own comparison fails as well instead of the test hanging.
    EXPECT_TRUE(PumpUntil([&] { return !Reply(client, key, frame).isNull(); })) << key;
    return Reply(client, key, frame);
  }
  Json::Value Events(CefRefPtr<BridgeClient> client, const std::string& frame = std::string()) {
    return Eval(client->browser, "window.events", frame);
  }

  // Not owned. It dangles once the main browser has closed, so checks after that point ask
  // GetInstance(false) instead.
  client::my_runner* runner_ = nullptr;
  CefRefPtr<BridgeClient> main_;
  CefRefPtr<BridgeClient> second_;
};

// Pairs each request with its whole reply. A wrong type, a missing member or unreadable JSON gives
// the invalid-parameter text, while integers of zero or less give the size error: height -3 is a
// size error, but width "800" in quotes is an invalid parameter.
TEST_F(BridgePageTest, NativeFunctionsAnswerWithTheirExactTexts) {
  OpenMain();
  struct Case {
    const char* request;
    std::string reply;
  } cases[] = {
      {"KOVPRE.SetWindowSize:{\"width\":800,\"height\":600}", kSuccess},
      {"KOVPRE.SetWindowSize:{\"width\":0,\"height\":600}", kInvalidSize},
      {"KOVPRE.SetWindowSize:{\"width\":800,\"height\":-3}", kInvalidSize},
      {"KOVPRE.SetWindowSize:{\"width\":800}", kInvalidParameter},
      {"KOVPRE.SetWindowSize:{\"width\":\"800\",\"height\":600}", kInvalidParameter},
      {"KOVPRE.SetWindowSize:[800,600]", kInvalidParameter},
      {"KOVPRE.SetWindowSize:not json", kInvalidParameter},
      {"KOVPRE.MinimizeWindow:", kSuccess},
      {"KOVPRE.MaxRestoreWindow:{}", kSuccess},
      {"KOVPRE.QuitApp:{}", kSuccess},
      {"KOVPRE.QuitApp:{\"native_confirm\":true,\"force_close\":true}", kSuccess},
      {"KOVPRE.QuitApp:{\"force_close\":\"yes\"}", kInvalidParameter},
      {"KOVPRE.CheckUpdate:{\"use_native\":true,\"home_url\":\"http://x/?a=1&b=2\"}",
       "{\"code\":0,\"data\":\"Ok, native will check and update client application\"}\n"},
      {"KOVPRE.CheckUpdate:", kSuccess},
      {"KOVPRE.UpdateClient:{\"use_test_url\":true}", kSuccess},
      {"KOVPRE.EnableWindowResizable:{\"enable\":false}", kSuccess},
      {"KOVPRE.EnableWindowResizable:{}", kInvalidParameter},
      {"KOVPRE.SetWindowMinSize:{\"width\":400,\"height\":300}", kSuccess},
      {"KOVPRE.SetWindowMinSize:{\"width\":400,\"height\":0}", kInvalidSize},
      {"KOVPRE.SetWindowMinSize:{\"height\":300}", kInvalidParameter},
      {"KOVPRE.IsWindowMaximized:", "{\"code\":0,\"data\":{\"isMax\":false}}\n"},
      {"KOVPRE.EnableNativeClose:/* comments are allowed */ {\"enable\":false}", kSuccess},
      {"KOVPRE.EnableNativeClose:", kInvalidParameter},
      {"KOVPRE.TestVersionCheckDone:", kSuccess},
  };
  // All the queries are sent before the first reply is read, so many are pending together. The
  // index as key ties each answer to its own request.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    Ask(main_, std::to_string(i), cases[i].request);
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(Json::Value(cases[i].reply), AwaitReply(main_, std::to_string(i)))
        << cases[i].request;

  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  // The case with a comment before its JSON set this to false, which shows that the value was
  // applied and not just acknowledged. The later request without parameters was refused and left
  // it alone.
  EXPECT_FALSE(runner_->m_bNativeCloseEnabled);
}

// The page notes how many events it held when the reply came in. A count of 2 therefore proves the
// order, which looking at the events afterwards could not.
TEST_F(BridgePageTest, VersionCheckEventsReachThePageBeforeTheReply) {
  OpenMain();
  Ask(main_, "check", "KOVPRE.TestVersionCheckDone:");
  EXPECT_EQ(Json::Value(kSuccess), AwaitReply(main_, "check"));
  Json::Value expected(Json::arrayValue);
  Json::Value first(Json::objectValue);
  first["diff_version"] = "7.7.7";
  first["funcName"] = "CheckUpdate";
  first["has_diff_version"] = 0;
  // Copies the first event and changes two members, so funcName stays the same in both.
  Json::Value second = first;
  second["diff_version"] = "8.8.8";
  second["has_diff_version"] = 1;
  expected.append(first);
  expected.append(second);
  EXPECT_EQ(expected, Events(main_));
  EXPECT_EQ(Json::Value(2), Eval(main_->browser, "window.eventsAtReply['check']"));
}

TEST_F(BridgePageTest, MalformedAndUnknownNativeRequestsGetNoReply) {
  OpenMain();
  // In turn: no colon after the name, no name and no colon, the wrong letter case, an unknown
  // name, and an empty name before the colon.
  const std::vector<std::string> unanswered = {
      "KOVPRE.MinimizeWindow", "KOVPRE.", "KOVPRE.minimizewindow:", "KOVPRE.NoSuchFunction:{}",
      "KOVPRE.:{}"};
  for (size_t i = 0; i < unanswered.size(); ++i) Ask(main_, "bad" + std::to_string(i), unanswered[i]);
  // Native calls run in order: once this one is answered, the others would have been.
  Ask(main_, "last", "KOVPRE.MinimizeWindow:");
  EXPECT_EQ(Json::Value(kSuccess), AwaitReply(main_, "last"));
  // Leaves time for a stray reply to reach the page before the keys are checked for null.
  PumpFor(200);
  for (size_t i = 0; i < unanswered.size(); ++i)
    EXPECT_TRUE(Reply(main_, "bad" + std::to_string(i)).isNull()) << unanswered[i];
}

TEST_F(BridgePageTest, EngineRequestsRoundTrip) {
  OpenMain();
  // A line feed, quotes and three-byte UTF-8 characters, to show that the text survives script,
  // process messages and engine in both directions.
  const std::string text = "line\none \xE2\x98\x83 \xE4\xB8\xAD\xE6\x96\x87 \"quoted\"";
  Ask(main_, "echo", "echo:" + text);
  Ask(main_, "sync", "echo-sync:" + text);
  Ask(main_, "silent", "silent:");
  Ask(main_, "event", "event:{\"name\":\"lesson\",\"params\":{\"n\":1}}");
  // "KOVPRE." not at the very start, and a request too short for it, go to the engine.
  Ask(main_, "late", " KOVPRE.MinimizeWindow:");
  Ask(main_, "short", "KOVPR");

  EXPECT_EQ(Json::Value(text), AwaitReply(main_, "echo"));
  EXPECT_EQ(Json::Value(text), AwaitReply(main_, "sync"));
  EXPECT_EQ(Json::Value("ok"), AwaitReply(main_, "event"));
  // The engine answers these two with JSON text, which has to be parsed before its ok member can
  // be read.
  for (const char* key : {"late", "short"}) {
    Json::Value answer;
    ASSERT_TRUE(Json::Reader().parse(AwaitReply(main_, key).asString(), answer)) << key;
    EXPECT_TRUE(answer["ok"].asBool()) << key;
  }
  ASSERT_TRUE(PumpUntil([&] { return Events(main_).size() == 1; }));
  Json::Value event(Json::objectValue);
  event["name"] = "lesson";
  event["params"]["n"] = 1;
  EXPECT_EQ(event, Events(main_)[0]);

  PumpFor(200);
  EXPECT_TRUE(Reply(main_, "silent").isNull());
  // The table is also used from engine threads, so its size is read under its own lock. Six
  // queries went to the engine and five were answered, which leaves one entry, the silent one.
  std::lock_guard<std::mutex> guard(runner_->m_CallbackLock);
  EXPECT_EQ(1u, runner_->m_PendingCallbacks.size());
}

// A page that sends what it likes: a megabyte request, JSON nested past
// the reader's limit. Each gets its answer, the log stays small.
TEST_F(BridgePageTest, HostileRequestsAreAnsweredAndLoggedBounded) {
  OpenMain();
  const int kMegabyte = 1 << 20;
  // The page builds the long text itself, so the evaluated script stays short and only the query
  // carries the megabyte.
  Eval(main_->browser,
       "window.ask('big', 'echo:' + 'x'.repeat(" + std::to_string(kMegabyte) + "))");
  Eval(main_->browser, "window.ask('native', 'KOVPRE.SetWindowSize:' + '['.repeat(1100))");
  // These brackets are balanced, so only their depth can make the reader refuse them; those of the
  // native request above are also left unclosed.
  Eval(main_->browser, "window.ask('event', 'event:' + '['.repeat(1100) + ']'.repeat(1100))");

  EXPECT_EQ(Json::Value(kInvalidParameter), AwaitReply(main_, "native"));
  Json::Value error;
  ASSERT_TRUE(Json::Reader().parse(AwaitReply(main_, "event").asString(), error));
  EXPECT_FALSE(error["ok"].asBool());
  EXPECT_EQ(kMegabyte, AwaitReply(main_, "big").asString().size());

  // The logged length covers the whole request: "echo:" adds 5 bytes to 1048576, which gives
  // "(1048581 bytes)".
  const std::string length = "(" + std::to_string(kMegabyte + 5) + " bytes)";
  int big_lines = 0;
  // The log holds the lines of the whole run, so the size limit is checked on those of earlier
  // tests too. The three x's pick out the big request alone, since no other test here sends an
  // echo that starts with them.
  for (const std::string& line : LogLines()) {
    EXPECT_LE(line.size(), 1200u) << line.substr(0, 80);
    if (line.find("message_name:echo:xxx") == std::string::npos) continue;
    ++big_lines;
    EXPECT_NE(std::string::npos, line.find(length)) << line.substr(1000);
  }
  EXPECT_EQ(1, big_lines);
}

TEST_F(BridgePageTest, EventsRunInTheFrameOfTheLastAcceptedQuery) {
  // Goes into the same folder as the main page, so the relative address in the iframe finds it. It
  // must exist before the main page loads.
  WritePage("sub.html", BridgePage());
  OpenMain("<iframe id=\"sub\" src=\"sub.html\"></iframe>");
  Ask(main_, "sub", "event:{\"where\":\"sub\"}", "sub");
  EXPECT_EQ(Json::Value("ok"), AwaitReply(main_, "sub", "sub"));
  ASSERT_TRUE(PumpUntil([&] { return Events(main_, "sub").size() == 1; }));
  EXPECT_EQ(Json::Value("sub"), Events(main_, "sub")[0]["where"]);
  // The event went to the sub-frame alone, because that frame sent the last query. The query from
  // the main frame below moves the target back, and the sub-frame's count stays at 1.
  EXPECT_EQ(0u, Events(main_).size());

  Ask(main_, "main", "event:{\"where\":\"main\"}");
  ASSERT_TRUE(PumpUntil([&] { return Events(main_).size() == 1; }));
  EXPECT_EQ(Json::Value("main"), Events(main_)[0]["where"]);
  EXPECT_EQ(1u, Events(main_, "sub").size());
}

TEST_F(BridgePageTest, QueriesOfASecondBrowserAreNeverAnswered) {
  OpenMain();
  // The host already has its main browser, so this one gets query handlers but does not take over
  // that place.
  second_ = new BridgeClient();
  ASSERT_TRUE(second_->Open("file://" + WritePage("second.html", BridgePage())));
  Ask(main_, "first", "echo:main");
  EXPECT_EQ(Json::Value("main"), AwaitReply(main_, "first"));

  Ask(second_, "native", "KOVPRE.MinimizeWindow:");
  Ask(second_, "engine", "echo-sync:second");
  Ask(main_, "after", "KOVPRE.MinimizeWindow:");
  // Shows that the host still serves the main browser after the other one's queries. The pause
  // then gives a wrong answer time to arrive before the null checks.
  EXPECT_EQ(Json::Value(kSuccess), AwaitReply(main_, "after"));
  PumpFor(300);
  EXPECT_TRUE(Reply(second_, "native").isNull());
  EXPECT_TRUE(Reply(second_, "engine").isNull());

  // The second browser's queries did not move the event frame.
  runner_->DispatchStatusEventAsync("test", "{\"to\":\"main\"}\n");
  ASSERT_TRUE(PumpUntil([&] { return Events(main_).size() == 1; }));
  EXPECT_EQ(Json::Value("main"), Events(main_)[0]["to"]);
  EXPECT_EQ(0u, Events(second_).size());
}

TEST_F(BridgePageTest, EventsBeforeTheFirstAcceptedQueryAreDropped) {
  OpenMain();
  // No query has been accepted yet, so there is no frame to run this event in. It is dropped, not
  // kept for later.
  runner_->DispatchStatusEventAsync("early", "{\"n\":1}");
  Ask(main_, "q", "echo:x");
  EXPECT_EQ(Json::Value("x"), AwaitReply(main_, "q"));
  runner_->DispatchStatusEventAsync("late", "{\"n\":2}");
  // Waits for at least one event and then pumps on, so that a delayed early event would show up as
  // a second one. The value 2 confirms which of them arrived.
  ASSERT_TRUE(PumpUntil([&] { return Events(main_).size() >= 1; }));
  PumpFor(100);
  ASSERT_EQ(1u, Events(main_).size());
  EXPECT_EQ(Json::Value(2), Events(main_)[0]["n"]);
}

TEST_F(BridgePageTest, EngineClassStateAndZoomRequests) {
  OpenMain();
  // The reply reports that the engine took the call, while the effect on the host may follow
  // through the main loop. The 50 ms of pumping let it happen before the caller looks.
  auto call = [&](const std::string& key, const std::string& operation) {
    Ask(main_, key, "call:" + operation);
    Json::Value answer;
    EXPECT_TRUE(Json::Reader().parse(AwaitReply(main_, key).asString(), answer));
    EXPECT_TRUE(answer["ok"].asBool()) << operation << ": " << answer;
    PumpFor(50);
  };
  call("enter", "SetEnterClass 1");
  {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    EXPECT_TRUE(runner_->m_bEnterClass);
    // Entering a class also turns native close off. The page can turn it on again below, and that
    // leaves the class flag set.
    EXPECT_FALSE(runner_->m_bNativeCloseEnabled);
  }
  Ask(main_, "close", "KOVPRE.EnableNativeClose:{\"enable\":true}");
  EXPECT_EQ(Json::Value(kSuccess), AwaitReply(main_, "close"));
  {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    EXPECT_TRUE(runner_->m_bEnterClass);
    EXPECT_TRUE(runner_->m_bNativeCloseEnabled);
  }

  CefRefPtr<CefBrowserHost> host = main_->browser->GetHost();
  struct ZoomCase {
    double start;
    const char* delta;
    // The zoom level stays within -2.5 and 2.5: 2.0 plus 0.5 reaches 2.5, and another 0.5 leaves
    // it there. Each case sets its own start, so none depends on the one before.
    double end;
  } zooms[] = {{2.0, "0.5", 2.5}, {2.5, "0.5", 2.5}, {-2.0, "-0.5", -2.5},
               {-2.5, "-0.5", -2.5}, {1.0, "0", 1.0}};
  int n = 0;
  for (const ZoomCase& zoom : zooms) {
    host->SetZoomLevel(zoom.start);
    call("zoom" + std::to_string(n++), std::string("ModifyZoom ") + zoom.delta);
    EXPECT_DOUBLE_EQ(zoom.end, host->GetZoomLevel()) << zoom.start << " + " << zoom.delta;
  }

  EXPECT_FALSE(runner_->GetFullscreenState());
}

TEST_F(BridgePageTest, EngineQuitForceClosesTheMainBrowserAndEndsTheHost) {
  OpenMain();
  Ask(main_, "quit", "call:QuitApp");
  // Waits for the close and not for a reply, since the page that would receive it is going away.
  ASSERT_TRUE(PumpUntil([&] { return main_->closed; }));
  EXPECT_TRUE(main_->destroyed_host);
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  EXPECT_EQ(nullptr, client::my_runner::GetInstance(false));
}

TEST_F(BridgePageTest, LanguageSwitchWithoutRestartRewritesTheLanguageFile) {
  std::string path;
  ASSERT_TRUE(Utility::getLangConfigPath(path));
  // Removes what an earlier run may have left, so that the file's existence proves a write.
  std::remove(path.c_str());
  // Without a main browser nothing is written.
  runner_->SwitchLanguage("en-US", false);
  PumpFor(100);
  EXPECT_FALSE(std::ifstream(path).good());

  OpenMain();
  Ask(main_, "lang", "call:SwitchLanguage en-US 0");
  // Only the wait matters here. The file may appear later than the reply, hence the separate wait
  // for it.
  AwaitReply(main_, "lang");
  ASSERT_TRUE(PumpUntil([&] { return std::ifstream(path).good(); }));
  std::stringstream content;
  content << std::ifstream(path).rdbuf();
  EXPECT_EQ("en-US", content.str());
  // Without a restart the browser has to stay open.
  EXPECT_TRUE(main_->browser);
}

TEST_F(BridgePageTest, LanguageSwitchWithRestartStartsTheScriptOnTheSamePageAndQuits) {
  std::string bundle;
  ASSERT_TRUE(Utility::getAppPath(bundle));
  const std::string frameworks = bundle + "/Contents/Frameworks";
  // The result is not checked, because the folder may already exist; a real failure shows up when
  // the script's arguments never arrive.
  mkdir(frameworks.c_str(), 0755);
  const std::string record = WritePage("restart-args.txt", "");
  // Records its arguments, one a line; written without the execute bit.
  std::ofstream(frameworks + "/reStart.sh")
      << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record << "'; done\n";

  OpenMain();
  // Gives the address an ampersand, the character whose replacement is checked below.
  Eval(main_->browser, "window.location.href = window.location.href + '?a=1&b=2'");
  ASSERT_TRUE(PumpUntil([&] {
    return main_->browser->GetMainFrame()->GetURL().ToString().find("&b=2") != std::string::npos;
  }));
  const std::string url = main_->browser->GetMainFrame()->GetURL().ToString();
  // The answer is not kept, because the browser closes. The 0 at the end gives the evaluation a
  // plain value.
  Eval(main_->browser, "window.cefQuery({request: 'call:SwitchLanguage zh-CN 1'}); 0");

  ASSERT_TRUE(PumpUntil([&] { return main_->closed; }));
  EXPECT_TRUE(main_->destroyed_host);
  std::string args;
  // The script runs as a process of its own and may still be writing after the browser has closed.
  // Two line feeds mean that both arguments are complete.
  ASSERT_TRUE(PumpUntil([&] {
    std::stringstream text;
    text << std::ifstream(record).rdbuf();
    args = text.str();
    return std::count(args.begin(), args.end(), '\n') == 2;
  }));
  std::string amp_url = url;
  // Each ampersand becomes -amp-, so ?a=1&b=2 turns into ?a=1-amp-b=2. The replacement contains no
  // ampersand, so the loop ends.
  for (size_t pos = amp_url.find('&'); pos != std::string::npos; pos = amp_url.find('&'))
    amp_url.replace(pos, 1, "-amp-");
  EXPECT_EQ(bundle + "\n-loginurl=" + amp_url + "-endloginurl\n", args);
  struct stat script;
  ASSERT_EQ(0, stat((frameworks + "/reStart.sh").c_str(), &script));
  // The file was created without the execute bit, so mode 0755 shows that the host set it before
  // starting the script. The mask drops the file type bits.
  EXPECT_EQ(0755u, script.st_mode & 0777);
}

// Keeps each answer in order of arrival. A failure is stored as text too, so an unexpected one
// breaks the comparison. There is no lock: the test reads the list only after joining the thread
// that filled it.
class RecordingCallback : public CefMessageRouterBrowserSide::Callback {
 public:
  void Success(const CefString& response) override { answers.push_back(response.ToString()); }
  void Failure(int, const CefString&) override { answers.push_back("failure"); }
  std::vector<std::string> answers;
  IMPLEMENT_REFCOUNTING(RecordingCallback);
};

// Needs no page. The second callback under id 5 replaces the first, the first result uses up the
// entry, and so the repeated result and the one for id 6 find nothing to answer.
TEST_F(BridgePageTest, PendingTableAnswersEachIdOnceAndTheLatestCallback) {
  CefRefPtr<RecordingCallback> first = new RecordingCallback();
  CefRefPtr<RecordingCallback> second = new RecordingCallback();
  runner_->AddCallBack(5, first);
  runner_->AddCallBack(5, second);
  EXPECT_TRUE(first->HasOneRef());  // released by the table, unanswered

  // From an engine thread, as the engine answers.
  std::thread([this] {
    runner_->Result(5, "answer");
    runner_->Result(5, "again");
    runner_->Result(6, "never asked");
  }).join();
  EXPECT_TRUE(first->answers.empty());
  EXPECT_EQ(std::vector<std::string>{"answer"}, second->answers);
  std::lock_guard<std::mutex> guard(runner_->m_CallbackLock);
  EXPECT_TRUE(runner_->m_PendingCallbacks.empty());
}

// Notifications and badge labels the platform was asked for, in order.
std::vector<std::string> Notices() {
  std::vector<std::string> notices;
  for (const Json::Value& entry : platform::PlatformJournal::Entries()) {
    if (entry["kind"] == "notification")
      notices.push_back("notification " + entry["title"].asString() + ": " +
                        entry["text"].asString());
    // A null label means that the badge was removed and is written as "none", which keeps it apart
    // from a label that is a blank.
    if (entry["kind"] == "badge")
      notices.push_back("badge " + (entry["label"].isNull() ? "none" : entry["label"].asString()));
  }
  return notices;
}

TEST_F(BridgePageTest, NoticesShowOnlyWhileTheWindowIsNotKey) {
  // The journal is shared by the whole program, so entries of earlier tests have to go first.
  platform::PlatformJournal::Clear();
  runner_->setWindowIsKey(true);  // becoming key clears the badge
  runner_->FlashNoActiveWindow("while key");
  runner_->setWindowIsKey(true);  // no change: nothing cleared again
  runner_->setWindowIsKey(false);
  std::thread([this] { runner_->FlashNoActiveWindow("class starts \xE2\x98\x83"); }).join();
  // Three notices are due by now: the badge cleared on becoming key, then the notification and its
  // badge. The flash while key and the repeated key state add none.
  ASSERT_TRUE(PumpUntil([] { return Notices().size() >= 3; }));
  runner_->setWindowIsKey(true);
  PumpFor(50);
  // The third entry ends in two blanks, one from the prefix and one that is the label itself. The
  // last comes from the window becoming key again.
  const std::vector<std::string> expected = {"badge none",
                                             "notification Notice: class starts \xE2\x98\x83",
                                             "badge  ", "badge none"};
  EXPECT_EQ(expected, Notices());
}

}  // namespace
}  // namespace bridge_test
