// The user's input on the real program: keys, the developer windows, the
// administrator's context menu, downloads, drags and the focus of a window
// started without activation.
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "TestHttpServer.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

// The tests here run the built bundle in place, with no copy and no change to its configuration.
const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";
const char kDevToolsUrl[] = "chrome-devtools://devtools/devtools_app.html";
const char kWebRtcUrl[] = "chrome://webrtc-internals/";

// Each test gets its own HOME, program and socket. Start must come first: it launches the program,
// connects and stores the window and browser ids that the helpers below put into their requests.
// The helpers poll the program's state through Ask, so tests wait with WaitFor instead of
// expecting an effect right after a request.
class InputTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& args) {
    vantir_.SetEnv("PLATFORM_CONTROL_SOCKET", socket_path_);
    // A failed ASSERT leaves just this function, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(vantir_.Start(args));
    ASSERT_TRUE(control_.Connect(socket_path_)) << Output();
    ASSERT_TRUE(WaitFor(
        [&] {
          for (const Json::Value& window : Windows()) {
            // A window may be listed before its browser exists; without an integer id there is
            // nothing yet to send keys or scripts to.
            if (!window["browser"].isInt()) continue;
            window_ = window["id"].asInt();
            browser_ = window["browser"].asInt();
            return true;
          }
          return false;
        },
        std::chrono::seconds(30)))
        << Output();
  }

  // A page written into HOME; in class once the engine said so.
  std::string Page(const std::string& name, const std::string& body) {
    const std::string path = home_.path() + "/" + name;
    // The stream is a temporary and closes here, so the page is whole on disk before its address
    // is handed out.
    std::ofstream(path) << "<html><head><title>Vantir</title></head><body>" << body
                        << "</body></html>";
    return "file://" + path;
  }

  Json::Value Ask(Json::Value request) {
    Json::Value answer;
    // A broken socket looks like a refused request, so callers check "ok" alone.
    if (!control_.Send(request, &answer)) answer["ok"] = false;
    return answer;
  }

  Json::Value Windows() {
    Json::Value request;
    request["cmd"] = "windows";
    return Ask(request)["windows"];
  }

  // The window showing `url`, or null.
  Json::Value WindowAt(const std::string& url) {
    for (const Json::Value& window : Windows()) {
      if (window["url"] == url) return window;
    }
    return Json::Value();
  }

  int CountWindowsAt(const std::string& url) {
    int count = 0;
    for (const Json::Value& window : Windows()) count += window["url"] == url ? 1 : 0;
    return count;
  }

  std::string Console() {
    Json::Value request;
    request["cmd"] = "console";
    request["browser"] = browser_;
    std::string text;
    const Json::Value answer = Ask(request);
    // The failed answer itself becomes the text, so a test that prints Console() shows why there
    // are no lines.
    if (!answer["ok"].asBool()) return answer.toStyledString();
    for (const Json::Value& line : answer["lines"]) text += line.asString() + "\n";
    return text;
  }

  bool ConsoleHas(const std::string& text) {
    // Finds the text anywhere in the lines, so one logged by an earlier step matches too. Steps
    // that must be told apart need different texts.
    return WaitFor([&] { return Console().find(text) != std::string::npos; },
                   std::chrono::seconds(15));
  }

  Json::Value Key(const std::string& key, const std::vector<std::string>& modifiers) {
    Json::Value request;
    request["cmd"] = "key";
    request["browser"] = browser_;
    request["key"] = key;
    // Set as an array first, so that a key without modifiers sends [] and not null.
    request["modifiers"] = Json::Value(Json::arrayValue);
    for (const std::string& modifier : modifiers) request["modifiers"].append(modifier);
    return Ask(request);
  }

  Json::Value Menu(const std::string& action, int x = 0, int y = 0, int id = 0) {
    Json::Value request;
    request["cmd"] = "context_menu";
    request["browser"] = browser_;
    request["action"] = action;
    // "open" carries a position and "choose" an item's id; "read" needs neither.
    if (action == "open") {
      request["x"] = x;
      request["y"] = y;
    }
    if (action == "choose") request["id"] = id;
    return Ask(request);
  }

  // Right-clicks the page and waits for the menu it brings.
  // A click that lands while the last menu is still going away is taken by
  // that menu's grab: the user clicks again.
  Json::Value OpenMenu() {
    Json::Value menu;
    // Null means that no menu was reported, and just that leads to another click. A menu reported
    // with "shown" false ends the loop too, which the test without administrator rights relies on.
    // After three clicks of up to five seconds each the result may still be null.
    for (int attempt = 0; attempt < 3 && menu.isNull(); ++attempt) {
      EXPECT_TRUE(Menu("open", 30, 30)["ok"].asBool());
      WaitFor(
          [&] {
            menu = Menu("read")["menu"];
            return !menu.isNull();
          },
          std::chrono::seconds(5));
    }
    return menu;
  }

  Json::Value Journal(const std::string& kind) {
    Json::Value request;
    request["cmd"] = "journal";
    Json::Value entries(Json::arrayValue);
    const Json::Value answer = Ask(request);
    for (const Json::Value& entry : answer["entries"]) {
      // Entries keep the journal's order, so a caller that remembers how many it has seen finds
      // the next new one at that index.
      if (entry["kind"] == kind) entries.append(entry);
    }
    return entries;
  }

  Json::Value Focus() {
    Json::Value request;
    request["cmd"] = "views";
    request["id"] = window_;
    // The tests compare this with the browser's id when the page has the focus, and with null when
    // it has not.
    return Ask(request)["focus"];
  }

  Json::Value Eval(const std::string& script) {
    Json::Value request;
    request["cmd"] = "eval";
    request["browser"] = browser_;
    request["script"] = script;
    // A failed request has no "result" and gives null, so a WaitFor around this simply asks again.
    return Ask(request)["result"];
  }

  std::string Output() { return ReadFile(vantir_.output_path()); }

  // Declared before socket_path_ and vantir_, which are both built from its path; members are
  // initialised in this order.
  TempDir home_;
  const std::string socket_path_ = home_.path() + "/control.sock";
  BundleProcess vantir_{kProgram, home_.path()};
  ControlClient control_;
  int window_ = 0;
  int browser_ = 0;
};

// The page reports through its console, where ConsoleHas looks. A key prints its name and the
// ctrl, shift, alt and meta flags, as in "[key] F12 true,true,true,false". "[in class]" appears
// once the query has succeeded, and "[event]" lines name the callbacks the page receives.
const char kKeyPage[] =
    "<script>"
    "window.onCefCallback = function (e) { console.log('[event] ' + e.funcName); };"
    "document.addEventListener('keydown', function (e) {"
    "  console.log('[key] ' + e.key + ' ' + [e.ctrlKey, e.shiftKey, e.altKey, e.metaKey]);"
    "});"
    "cefQuery({request: 'call:SetEnterClass 1', onSuccess: function () {"
    "  console.log('[in class]'); }});"
    "</script>";

TEST_F(InputTest, KeysReachThePageAndTheDeveloperKeysOpenWindowsThatCloseWithoutTheHandshake) {
  ASSERT_NO_FATAL_FAILURE(Start({"--url=" + Page("keys.html", kKeyPage)}));
  // The closing checks further down are about a page in class, so nothing goes on before the query
  // has been answered.
  ASSERT_TRUE(ConsoleHas("[in class]")) << Console() << Output();
  EXPECT_EQ(Json::Value(browser_), Focus()) << "the page took the focus at its load";

  ASSERT_TRUE(Key("a", {})["ok"].asBool());
  EXPECT_TRUE(ConsoleHas("[key] a false,false,false,false")) << Console();
  // Caps Lock or Command held: no developer tools, but the page hears it.
  ASSERT_TRUE(Key("F12", {"control", "shift", "alt", "lock"})["ok"].asBool());
  ASSERT_TRUE(Key("F12", {"control", "shift", "alt", "super"})["ok"].asBool());
  // The line awaited next can come from this plain F12 alone: the two presses before it hold
  // control, shift and alt, so their first three flags are true.
  ASSERT_TRUE(Key("F12", {})["ok"].asBool());
  EXPECT_TRUE(ConsoleHas("[key] F12 false,false,false,false")) << Console();
  EXPECT_TRUE(WindowAt(kDevToolsUrl).isNull());

  ASSERT_TRUE(Key("F12", {"control", "shift", "alt"})["ok"].asBool());
  EXPECT_TRUE(ConsoleHas("[key] F12 true,true,true,false")) << Console();
  Json::Value devtools;
  ASSERT_TRUE(WaitFor(
      [&] {
        devtools = WindowAt(kDevToolsUrl);
        return !devtools.isNull() && devtools["visible"].asBool();
      },
      std::chrono::seconds(20)))
      << Windows() << Output();
  // Asked again, the same window comes forward.
  ASSERT_TRUE(Key("F12", {"control", "shift", "alt"})["ok"].asBool());
  // F11 differs from F12: each press is expected to open another window, so two presses make two,
  // while F12 pressed twice leaves one.
  ASSERT_TRUE(Key("F11", {"control", "shift", "alt"})["ok"].asBool());
  ASSERT_TRUE(Key("F11", {"control", "shift", "alt"})["ok"].asBool());
  ASSERT_TRUE(WaitFor([&] { return CountWindowsAt(kWebRtcUrl) == 2; }, std::chrono::seconds(20)))
      << Windows();
  // One window a press, also once the engine handed the keys back.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The wait above ends at the first count of 2. Counting again after the pause catches a third
  // window that comes late.
  EXPECT_EQ(2, CountWindowsAt(kWebRtcUrl));
  EXPECT_EQ(1, CountWindowsAt(kDevToolsUrl));

  // While in class, these close at once and the page hears nothing.
  for (const char* url : {kDevToolsUrl, kWebRtcUrl, kWebRtcUrl}) {
    // WindowAt returns the first match. The address listed twice stands for two open windows, and
    // as each round waits until its window is gone, the last round finds the other one.
    const Json::Value window = WindowAt(url);
    ASSERT_FALSE(window.isNull()) << url;
    Json::Value close;
    close["cmd"] = "window";
    close["id"] = window["id"];
    close["action"] = "close";
    ASSERT_TRUE(Ask(close)["ok"].asBool()) << url;
    EXPECT_TRUE(WaitFor(
        [&] {
          for (const Json::Value& left : Windows()) {
            // Compared by id, since another window may still show the same address.
            if (left["id"] == window["id"]) return false;
          }
          return true;
        },
        std::chrono::seconds(15)))
        << url << Windows() << Output();
  }
  EXPECT_TRUE(
      WaitFor([&] { return WindowAt(kDevToolsUrl).isNull() && WindowAt(kWebRtcUrl).isNull(); },
              std::chrono::seconds(15)))
      << Windows();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // That something did not happen cannot be waited for, so the page had a second in which a
  // Shutdown event would have been logged.
  EXPECT_EQ(std::string::npos, Console().find("[event] Shutdown")) << Console();
  // Page writes the same text to the same file again and returns the same address, which serves to
  // look up the window.
  EXPECT_FALSE(WindowAt(Page("keys.html", kKeyPage)).isNull()) << Windows();
  // A different key from the first one, so the old "[key] a" line cannot satisfy the check.
  ASSERT_TRUE(Key("b", {})["ok"].asBool());
  EXPECT_TRUE(ConsoleHas("[key] b false,false,false,false")) << "the page lives on";

  // Not an administrator: no menu at all.
  const Json::Value menu = OpenMenu();
  EXPECT_FALSE(menu["shown"].asBool()) << menu;
  EXPECT_EQ(0U, menu["items"].size()) << menu;
}

// The client's own items of a menu, as "id label [x]", submenus indented.
void ClientItems(const Json::Value& items, const std::string& indent,
                 std::vector<std::string>* lines) {
  for (const Json::Value& item : items) {
    // Items with ids below 26500 are left out together with their submenus, so the expected lists
    // hold the client's own entries alone. A checked 26505 inside 26504 becomes "  26505 Check
    // Item [x]", with two spaces for each level.
    if (item["type"] == "separator" || item["id"].asInt() < 26500) continue;
    lines->push_back(indent + std::to_string(item["id"].asInt()) + " " + item["label"].asString() +
                     (item["checked"].asBool() ? " [x]" : ""));
    if (item.isMember("items")) ClientItems(item["items"], indent + "  ", lines);
  }
}

// OpenMenu leaves the menu open, and "choose" acts on that open menu. Every choice therefore
// follows an OpenMenu, and the marks are read from a menu opened after the choice.
TEST_F(InputTest, TheAdministratorsMenuRemembersItsTestMarks) {
  ASSERT_NO_FATAL_FAILURE(Start({"--IsAdmin", "--url=" + Page("menu.html", "<p>menu</p>")}));
  ASSERT_TRUE(
      WaitFor([&] { return Eval("document.readyState") == "complete"; }, std::chrono::seconds(20)));
  Json::Value menu = OpenMenu();
  ASSERT_TRUE(menu["shown"].asBool()) << menu << Output();
  std::vector<std::string> lines;
  ClientItems(menu["items"], "", &lines);
  const std::vector<std::string> expected = {
      "26500 &Show DevTools",    "26501 Close DevTools",   "26502 Inspect Element",
      "26504 Context Menu Test", "  26505 Check Item [x]", "  26506 Radio Item 1 [x]",
      "  26507 Radio Item 2",    "  26508 Radio Item 3",
  };
  EXPECT_EQ(expected, lines) << menu;

  ASSERT_TRUE(Menu("choose", 0, 0, 26507)["ok"].asBool()) << Menu("read");
  menu = OpenMenu();
  lines.clear();
  ClientItems(menu["items"], "", &lines);
  // Stops here if the count differs, as the indexes 4 to 6 below would otherwise reach past the
  // end.
  ASSERT_EQ(expected.size(), lines.size()) << menu;
  EXPECT_EQ("  26505 Check Item [x]", lines[4]);
  // Choosing 26507 moves the mark there from 26506, while the check item, which is outside that
  // choice, keeps its own.
  EXPECT_EQ("  26506 Radio Item 1", lines[5]);
  EXPECT_EQ("  26507 Radio Item 2 [x]", lines[6]);

  // "Inspect Element" opens the developer tools on the element there.
  ASSERT_TRUE(Menu("choose", 0, 0, 26502)["ok"].asBool());
  ASSERT_TRUE(WaitFor([&] { return !WindowAt(kDevToolsUrl).isNull(); }, std::chrono::seconds(20)))
      << Windows();
  // And "Close DevTools" closes their window.
  ASSERT_TRUE(OpenMenu()["shown"].asBool());
  ASSERT_TRUE(Menu("choose", 0, 0, 26501)["ok"].asBool());
  EXPECT_TRUE(WaitFor([&] { return WindowAt(kDevToolsUrl).isNull(); }, std::chrono::seconds(20)))
      << Windows();
}

// The same file is requested twice: the first download is cancelled and the second saved. One
// alert, two requests and no file under the server's name together show that the cancelled one
// left nothing behind.
TEST_F(InputTest, ADownloadGoesWhereTheSaveDialogSaysAndThePageIsTold) {
  TestHttpServer server;
  std::string bytes;
  // The values run 3, 10, 17 and so on; as 7 is odd, all 256 byte values occur before the pattern
  // repeats. Zeros and line ends are among them, so a change made by treating the data as text
  // would show.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7 + 3) % 256);
  TestHttpServer::Response file;
  file.body = bytes;
  file.headers = {{"Content-Type", "application/octet-stream"},
                  {"Content-Disposition", "attachment; filename=\"report.bin\""}};
  server.Route("/report", file);
  ASSERT_NO_FATAL_FAILURE(Start({"--url=" + Page("download.html", "<p>download</p>")}));
  ASSERT_TRUE(
      WaitFor([&] { return Eval("document.readyState") == "complete"; }, std::chrono::seconds(20)));

  // The first is cancelled in its save dialog: no file, no word to the page.
  const std::string path = home_.path() + "/it's \\ a\nnew\xE2\x80\xA8line.bin";
  Json::Value answers;
  answers["cmd"] = "file_dialog_answers";
  // The answers are lined up before the first download: null cancels its dialog, and the path is
  // for the second.
  answers["answers"].append(Json::Value());
  answers["answers"].append(path);
  ASSERT_TRUE(Ask(answers)["ok"].asBool());
  // The closing "1" makes the script's value a plain number instead of the assigned address.
  Eval("location.href = '" + server.Url("/report") + "'; 1");
  ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; }, std::chrono::seconds(20)));
  // The server sees the request before the save dialog need have been answered. The pause lets the
  // first download use up the null, so that the path is left for the second.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Eval("location.href = '" + server.Url("/report") + "'; 1");

  const std::string message = "File \"" + path + "\" downloaded successfully.";
  Json::Value alerts;
  ASSERT_TRUE(WaitFor(
      [&] {
        Json::Value request;
        request["cmd"] = "alerts";
        alerts = Ask(request)["alerts"];
        return alerts.size() > 0;
      },
      std::chrono::seconds(30)))
      << Output();
  EXPECT_EQ(message, alerts[0]["message"].asString());
  EXPECT_EQ(bytes, ReadFile(path));
  // The wait ended with the first alert; half a second more lets a wrong second one arrive before
  // the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Json::Value request;
  request["cmd"] = "alerts";
  EXPECT_EQ(1U, Ask(request)["alerts"].size());
  EXPECT_EQ(2U, server.Requests().size());
  // The saved file has another name, so "report.bin" in the list could come just from the
  // cancelled download.
  for (const std::string& file : ListFiles(home_.path()))
    EXPECT_EQ(std::string::npos, file.find("report.bin")) << "the cancelled one was kept";
}

TEST_F(InputTest, DragsThatMayLinkAreRefusedAndOthersAreLetThrough) {
  ASSERT_NO_FATAL_FAILURE(Start({"--url=" + Page("drag.html", "<p>drag</p>")}));
  ASSERT_TRUE(
      WaitFor([&] { return Eval("document.readyState") == "complete"; }, std::chrono::seconds(20)));
  // Link among the allowed operations is enough for a refusal, even beside copy; copy alone
  // passes.
  const struct {
    std::vector<std::string> operations;
    bool refused;
  } kCases[] = {{{"copy", "link"}, true}, {{"copy"}, false}, {{"link"}, true}};
  // The number of drag_enter entries already dealt with, and so the index of the next case's first
  // entry.
  size_t seen = 0;
  for (const auto& c : kCases) {
    Json::Value request;
    request["cmd"] = "drag";
    request["browser"] = browser_;
    request["x"] = 40;
    request["y"] = 40;
    for (const std::string& operation : c.operations) request["operations"].append(operation);
    // A window that is still settling at its place may miss the first.
    Json::Value entries;
    bool entered = false;
    for (int attempt = 0; attempt < 5 && !entered; ++attempt) {
      ASSERT_TRUE(Ask(request)["ok"].asBool()) << Ask(request);
      // Just a new journal entry counts as entered: the request may be answered with "ok" although
      // the page missed the drag, and is then sent again, up to five times.
      entered = WaitFor(
          [&] {
            entries = Journal("drag_enter");
            return entries.size() > seen;
          },
          std::chrono::seconds(3));
    }
    ASSERT_TRUE(entered) << Output();
    EXPECT_EQ(c.refused, entries[static_cast<int>(seen)]["refused"].asBool()) << entries;
    // Takes in entries that repeated attempts may have added, so the next case does not read one
    // of them as its own.
    seen = entries.size();
    // The drag ends before the next one starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
  }
}

// A page whose body is held back until the test lets it go.
class HeldPage {
 public:
  // Port 0 lets the system pick a free port, which Url then reads back from the socket.
  HeldPage() : socket_(Poco::Net::SocketAddress("127.0.0.1", 0)) {
    auto* params = new Poco::Net::HTTPServerParams;
    // A held request keeps its thread while it waits, so others are needed for requests that come
    // meanwhile.
    params->setMaxThreads(4);
    // The server takes over the factory and the parameters, so neither is deleted here.
    server_.reset(new Poco::Net::HTTPServer(new Factory(this), socket_, params));
    // Started in the constructor's body, when lock_, wake_ and released_ are ready: they are
    // declared after server_, and a handler uses them.
    server_->start();
  }
  ~HeldPage() {
    // Wakes a handler that still waits, which would otherwise go on using lock_ and wake_ for up
    // to 30 seconds while the page is being destroyed.
    Release();
    server_->stopAll(true);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(socket_.address().port()) + path;
  }
  void Release() {
    std::lock_guard<std::mutex> guard(lock_);
    // Set under the lock, so a handler between its check and its wait cannot miss the signal. It
    // stays true, and later requests for /held pass without waiting.
    released_ = true;
    wake_.notify_all();
  }

 private:
  class Handler : public Poco::Net::HTTPRequestHandler {
   public:
    explicit Handler(HeldPage* page) : page_(page) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
      response.setContentType("text/html");
      // The body goes out in two parts with a pause between them, so it is sent in chunks without
      // a length given beforehand.
      response.setChunkedTransferEncoding(true);
      std::ostream& out = response.send();
      // Enough for the engine to start on the document at once.
      out << "<html><head><title>Vantir</title></head><body><p>first part</p><!--"
          << std::string(4096, ' ') << "-->" << std::flush;
      // Other paths, such as /next, get both parts at once.
      if (request.getURI() == "/held") {
        std::unique_lock<std::mutex> guard(page_->lock_);
        // The condition also covers a release that came before the wait. After 30 seconds the rest
        // is sent anyway, so a test that failed does not hold the handler for good.
        page_->wake_.wait_for(guard, std::chrono::seconds(30), [&] { return page_->released_; });
      }
      out << "<p>the rest</p></body></html>" << std::flush;
    }

   private:
    HeldPage* page_;
  };
  class Factory : public Poco::Net::HTTPRequestHandlerFactory {
   public:
    explicit Factory(HeldPage* page) : page_(page) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
      return new Handler(page_);
    }

   private:
    HeldPage* page_;
  };

  Poco::Net::ServerSocket socket_;
  std::unique_ptr<Poco::Net::HTTPServer> server_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool released_ = false;
};

// The held body keeps the document at "loading" for as long as the test needs to see that the
// focus stays away, even when a script asks for it. After the release and a completed load, the
// page moves on to /next, and the focus is expected to come then.
TEST_F(InputTest, WithoutActivationThePageTakesNoFocusUntilItsFirstLoadEnds) {
  HeldPage page;
  ASSERT_NO_FATAL_FAILURE(Start({"--no-activate", "--url=" + page.Url("/held")}));
  ASSERT_TRUE(
      WaitFor([&] { return Eval("document.readyState") == "loading"; }, std::chrono::seconds(20)))
      << Output();
  EXPECT_TRUE(Focus().isNull());
  // Clicking into the page would not bring it either.
  Eval("document.body.focus(); 1");
  EXPECT_TRUE(Focus().isNull());
  page.Release();
  ASSERT_TRUE(
      WaitFor([&] { return Eval("document.readyState") == "complete"; }, std::chrono::seconds(20)));
  // The first document is complete by now, so this second load is no longer covered by the rule
  // for the first.
  Eval("location.href = '" + page.Url("/next") + "'; 1");
  EXPECT_TRUE(WaitFor([&] { return Focus() == Json::Value(browser_); }, std::chrono::seconds(20)))
      << Output();
}

TEST_F(InputTest, WithActivationThePageTakesTheFocusAsSoonAsItsDocumentStarts) {
  HeldPage page;
  ASSERT_NO_FATAL_FAILURE(Start({"--url=" + page.Url("/held")}));
  ASSERT_TRUE(
      WaitFor([&] { return Eval("document.readyState") == "loading"; }, std::chrono::seconds(20)))
      << Output();
  // Read once and without a wait: the body is still held, so the focus must have come before the
  // load could end. The page's destructor releases it afterwards.
  EXPECT_EQ(Json::Value(browser_), Focus());
}

}  // namespace
}  // namespace e2e
