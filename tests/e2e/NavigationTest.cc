// Navigation in the real program: pop-ups and system schemes handed to the
// system, failing sub-frames, renderers that die, extensions named on the
// command line and a request context that blocks cookies.
#include <Poco/Base64Decoder.h>
#include <Poco/DigestEngine.h>
#include <Poco/SHA2Engine.h>
#include <Poco/URI.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "TestHttpServer.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

const std::string kBundle = VANTIR_BUNDLE_DIR;
// Built from kBundle, which has to stay above it: constants of one file are initialized in the
// order of their definition.
const std::string kProgram = kBundle + "/Contents/MacOS/Vantir";

// The identifier the framework gives the extension in `path`.
std::string ExtensionId(const std::string& path) {
  // The digest is taken over the path's bytes, so the path must be spelled just as it is given on
  // the command line; a trailing slash alone would give another identifier.
  Poco::SHA2Engine sha(Poco::SHA2Engine::SHA_256);
  sha.update(path);
  const std::string hex = Poco::DigestEngine::digestToHex(sha.digest());
  std::string id;
  // Uses the first 32 hex digits, that is 16 of the digest's 32 bytes.
  for (size_t i = 0; i < 32; ++i) {
    const char c = hex[i];
    // Shifts a hex digit into the letters a to p: '0' becomes 'a', '9' becomes 'j', 'a' becomes
    // 'k' and 'f' becomes 'p', so "1f" gives "bp".
    id += static_cast<char>('a' + (c <= '9' ? c - '0' : c - 'a' + 10));
  }
  return id;
}

// The program started on a page of its own, with its control socket.
class Program {
 public:
  // process_ is built from home_'s path, so home_ must stay declared before it. The socket's path
  // goes into the environment here, ahead of Start.
  Program() : process_(kProgram, home_.path()) {
    process_.SetEnv("PLATFORM_CONTROL_SOCKET", home_.path() + "/control.sock");
  }
  // Waits for the program to end before the members go, so it is not still using the home folder
  // when home_ is destroyed. A program that never started gets no signal.
  ~Program() {
    if (started_) {
      process_.Signal(SIGTERM);
      process_.Wait(std::chrono::seconds(30));
    }
  }

  // The name goes into the address as it is, so it must need no URL escaping. The file is closed,
  // and so complete, when the address is returned.
  std::string Page(const std::string& name, const std::string& html) {
    const std::string path = home_.path() + "/" + name;
    std::ofstream(path) << html;
    return "file://" + path;
  }
  std::string Folder(const std::string& name) {
    const std::string path = home_.path() + "/" + name;
    mkdir(path.c_str(), 0700);
    return path;
  }

  // Starts on `url`; waits for the first window's browser.
  bool Start(const std::string& url, std::vector<std::string> args = {}) {
    // The page's address comes last, after the switches the caller passed.
    args.push_back("--url=" + url);
    if (!process_.Start(args)) return false;
    // Set as soon as the process runs, so the destructor also stops it when connecting or waiting
    // for the window fails below.
    started_ = true;
    if (!control_.Connect(home_.path() + "/control.sock")) return false;
    const bool shown = WaitFor(
        [&] {
          for (const Json::Value& window : Windows()) {
            // A window can be listed before it has a browser, so both the number and the address
            // are checked. The browser found becomes the default target of Eval.
            if (window["browser"].isInt() && window["url"].asString() == url) {
              browser_ = window["browser"].asInt();
              return true;
            }
          }
          return false;
        },
        std::chrono::seconds(60));
    // The page itself is in, not the empty document before it.
    return shown && WaitFor([&] { return Eval("location.href")["result"].asString() == url; },
                            std::chrono::seconds(30));
  }

  Json::Value Ask(Json::Value request) {
    Json::Value answer;
    // A failed exchange becomes an answer with "ok" false. It has no "result", which reads as an
    // empty string, so a caller that polls simply tries again.
    if (!control_.Send(request, &answer)) answer["ok"] = false;
    return answer;
  }
  Json::Value Windows() {
    Json::Value request;
    request["cmd"] = "windows";
    // An answer without "windows" yields null, which loops as an empty list and has size 0.
    return Ask(request)["windows"];
  }
  Json::Value Eval(const std::string& script, int browser = 0, const std::string& frame = "") {
    Json::Value request;
    request["cmd"] = "eval";
    // Browser 0 stands for the one found by Start, so a caller must have a real number before it
    // asks about another window.
    request["browser"] = browser ? browser : browser_;
    request["script"] = script;
    if (!frame.empty()) request["frame"] = frame;
    return Ask(request);
  }
  Json::Value Journal() {
    Json::Value request;
    request["cmd"] = "journal";
    return Ask(request);
  }
  std::vector<std::string> Opened() {
    // Held in a variable because the loop walks a reference into it; a temporary answer would be
    // gone before the first entry is read.
    const Json::Value journal = Journal();
    std::vector<std::string> urls;
    for (const Json::Value& entry : journal["entries"]) {
      if (entry["kind"] == "open_url") urls.push_back(entry["url"].asString());
    }
    return urls;
  }
  std::string Log() {
    // Joins the files in the order ListFiles gives them. Before there is a log the text is empty,
    // so tests can poll it with find.
    std::string text;
    for (const auto& file : ListFiles(home_.path() + "/Library/Application Support/Vantir/log"))
      text += ReadFile(file);
    return text;
  }
  std::string Output() { return ReadFile(process_.output_path()); }
  int browser() const { return browser_; }

 private:
  TempDir home_;
  BundleProcess process_;
  ControlClient control_;
  bool started_ = false;
  int browser_ = 0;
};

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& entry : list)
    if (entry == item) return true;
  return false;
}

class NavigationTest : public ::testing::Test {};

TEST_F(NavigationTest, PopupsOfWebAddressesAndSystemSchemesGoToTheSystem) {
  Program vantir;
  const std::string main = vantir.Page("main.html", "<html><body>main</body></html>");
  ASSERT_TRUE(vantir.Start(main)) << vantir.Output();

  // The final 1 is the script's value in place of what window.open returns. The web address is
  // opened first and waited for; the file address must not show up in the journal.
  const Json::Value opened =
      vantir.Eval("window.open('https://example.com/a?b=1'); window.open('file:///etc/hosts'); 1");
  ASSERT_TRUE(WaitFor([&] { return Contains(vantir.Opened(), "https://example.com/a?b=1"); },
                      std::chrono::seconds(20)))
      << opened << vantir.Journal();
  EXPECT_FALSE(Contains(vantir.Opened(), "file:///etc/hosts"));

  // These addresses are assigned to the page itself instead of opened as pop-ups, so the page
  // could be lost here; that is why its address is compared afterwards.
  for (const char* url : {"tarsel://join?room=1", "spotify:track:1"}) {
    vantir.Eval(std::string("location.href = '") + url + "'; 1");
    ASSERT_TRUE(WaitFor([&] { return Contains(vantir.Opened(), url); }, std::chrono::seconds(20)))
        << url;
  }
  // No error page replaced the page, and no window opened for any of them.
  EXPECT_EQ(main, vantir.Eval("location.href")["result"].asString());
  EXPECT_EQ(1U, vantir.Windows().size());
}

// The document a data address carries.
std::string DataDocument(const std::string& url) {
  const std::string prefix = "data:text/html;base64,";
  // Another kind of address gives an empty string, which lets a caller poll until a data address
  // appears.
  if (url.compare(0, prefix.size(), prefix) != 0) return std::string();
  std::string base64;
  // Base64 text may be percent-encoded inside an address: "%3D" has to become "=" before the
  // decoder reads it. A "+" stays a "+" here.
  Poco::URI::decode(url.substr(prefix.size()), base64);
  std::istringstream in(base64);
  Poco::Base64Decoder decoder(in);
  // Stream buffer iterators copy the bytes as they are, whereas formatted reading would drop
  // spaces and line breaks.
  return std::string(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>());
}

TEST_F(NavigationTest, FailingSubFrameShowsTheGeneratedPageWithItsAddressEscaped) {
  Program vantir;
  // The .invalid domain is reserved and never resolves, so the failure needs no server. The query
  // has a raw "&" and encoded angle brackets to test the escaping.
  const std::string failed = "http://nohost.invalid/x?a=1&b=%3Cb%3E";
  const std::string main = vantir.Page(
      "main.html", "<html><body><iframe id=\"f\" src=\"" + failed + "\"></iframe></body></html>");
  ASSERT_TRUE(vantir.Start(main)) << vantir.Output();
  // The error page is a document of its own origin: what the frame was sent
  // to is read from its element.
  std::string page;
  ASSERT_TRUE(WaitFor(
      [&] {
        // At first the element still has the failing address, for which DataDocument returns an
        // empty string; the wait ends when it has been replaced by the generated page.
        page = DataDocument(vantir.Eval("document.getElementById('f').src")["result"].asString());
        return !page.empty();
      },
      std::chrono::seconds(30)))
      << vantir.Log();
  EXPECT_NE(std::string::npos, page.find("<h3>Page failed to load.</h3>")) << page;
  // Only "&" changes, to "&amp;". "%3Cb%3E" stays encoded; decoded, it would be a tag in the
  // generated page.
  const std::string escaped = "http://nohost.invalid/x?a=1&amp;b=%3Cb%3E";
  EXPECT_NE(std::string::npos, page.find("<a href=\"" + escaped + "\">" + escaped + "</a>"))
      << page;
  EXPECT_NE(std::string::npos, page.find("Error: ERR_NAME_NOT_RESOLVED (-105)")) << page;
  // The main page stays.
  EXPECT_EQ(main, vantir.Eval("location.href")["result"].asString());
}

// Aims at the browser found by Start, so the renderer killed is that of the main window.
Json::Value KillRenderer(Program* vantir) {
  Json::Value request;
  request["cmd"] = "kill_renderer";
  request["browser"] = vantir->browser();
  return vantir->Ask(request);
}

TEST_F(NavigationTest, RendererKilledOffTheStartPageReloadsIt) {
  Program vantir;
  const std::string main = vantir.Page("main.html", "<html><body>start</body></html>");
  const std::string other = vantir.Page("other.html", "<html><body>other</body></html>");
  ASSERT_TRUE(vantir.Start(main)) << vantir.Output();
  vantir.Eval("location.href = '" + other + "'; 1");
  // The second page must be in before the kill, or the renderer would die on the start page, where
  // no reload follows.
  ASSERT_TRUE(WaitFor([&] { return vantir.Eval("location.href")["result"].asString() == other; },
                      std::chrono::seconds(20)));

  EXPECT_TRUE(KillRenderer(&vantir)["ok"].asBool());
  Json::Value now;
  // An expectation, not an assertion, so the log is still checked when the reload does not come.
  EXPECT_TRUE(WaitFor(
      [&] {
        now = vantir.Eval("location.href");
        return now["result"].asString() == main;
      },
      std::chrono::seconds(30)))
      << now << vantir.Windows() << vantir.Log();
  EXPECT_NE(std::string::npos, vantir.Log().find("Render Process Terminated. status:[1]"))
      << vantir.Log();
}

TEST_F(NavigationTest, RendererKilledOnTheStartPageIsNotReloaded) {
  Program vantir;
  const std::string main = vantir.Page("main.html", "<html><body>start</body></html>");
  ASSERT_TRUE(vantir.Start(main)) << vantir.Output();

  EXPECT_TRUE(KillRenderer(&vantir)["ok"].asBool());
  // Waits for the log line so that the pause below starts only after the program has noticed the
  // death.
  ASSERT_TRUE(WaitFor(
      [&] {
        return vantir.Log().find("Render Process Terminated. status:[1]") != std::string::npos;
      },
      std::chrono::seconds(30)));
  // Nothing loads again: the page never gets a renderer back.
  sleep(3);
  // The script "1" needs nothing from the page, so it fails only for want of something to run it.
  EXPECT_FALSE(vantir.Eval("1")["ok"].asBool());

  // A number that belongs to no browser is answered with "ok" false, so the true answer above does
  // tell that a renderer was found.
  Json::Value unknown;
  unknown["cmd"] = "kill_renderer";
  unknown["browser"] = 9999;
  EXPECT_FALSE(vantir.Ask(unknown)["ok"].asBool());
}

// The name goes into the JSON and the HTML unescaped, so it must hold no quotes or markup. The
// returned folder serves both as the switch's value and as the input of ExtensionId.
std::string WriteExtension(Program* vantir, const std::string& name) {
  const std::string folder = vantir->Folder(name);
  std::ofstream(folder + "/manifest.json")
      << "{\"name\": \"" << name << "\", \"version\": \"1\", \"manifest_version\": 2,"
      << " \"browser_action\": {\"default_popup\": \"popup.html\"}}";
  std::ofstream(folder + "/popup.html")
      << "<html><head><title>popup " << name << "</title></head><body></body></html>";
  return folder;
}

TEST_F(NavigationTest, ExtensionsOfTheSwitchLoadInOrderWithTheirPopupPagesServed) {
  Program vantir;
  const std::string a = WriteExtension(&vantir, "A");
  const std::string b = WriteExtension(&vantir, "B");
  const std::string main = vantir.Page("main.html", "<html><body>main</body></html>");
  // The list has an empty entry between the two semicolons and another after the last one. They
  // must add nothing, which the window count at the end confirms.
  ASSERT_TRUE(vantir.Start(main, {"--load-extension=" + a + ";;" + b + ";"})) << vantir.Output();

  for (const auto& extension : {std::make_pair(a, "A"), std::make_pair(b, "B")}) {
    const std::string url = "chrome-extension://" + ExtensionId(extension.first) + "/popup.html";
    int browser = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
          for (const Json::Value& window : vantir.Windows()) {
            // Shown or not: the window shows once auto-resize gives it its
            // page's size (AutoResizeTest).
            if (window["url"].asString() == url && window["browser"].isInt()) {
              // 0 marks "not found yet". The assertion around this wait matters because Eval would
              // take 0 for the main window and read the wrong title.
              browser = window["browser"].asInt();
            }
          }
          return browser != 0;
        },
        std::chrono::seconds(30)))
        << url << vantir.Windows() << vantir.Log();
    Json::Value title;
    EXPECT_TRUE(WaitFor(
        [&] {
          title = vantir.Eval("document.title", browser);
          return title["result"].asString() == std::string("popup ") + extension.second;
        },
        std::chrono::seconds(20)))
        << title;
  }
  // Files are served from inside the extension's folder only.
  std::ofstream(a + "/../secret.txt") << "secret";
  const std::string id = ExtensionId(a);
  // The requests below are made from A's own pop-up page, so they stay within one origin; its
  // window is found by the identifier in its address.
  int browser_a = 0;
  for (const Json::Value& window : vantir.Windows()) {
    if (window["url"].asString().find(id) != std::string::npos) browser_a = window["browser"].asInt();
  }
  // A function in parentheses, to which each use appends its call. The request is synchronous, so
  // the status and length are the value of the evaluation itself, and a thrown error turns into
  // "refused".
  const std::string fetch =
      "(function(path) { const x = new XMLHttpRequest();"
      " x.open('GET', 'chrome-extension://" + id + "/' + path, false);"
      " try { x.send(); return x.status + ':' + x.responseText.length; }"
      " catch (e) { return 'refused'; } })";
  // The length counts characters and the file size counts bytes; they agree because the page is
  // plain ASCII.
  EXPECT_EQ("200:" + std::to_string(ReadFile(a + "/popup.html").size()),
            vantir.Eval(fetch + "('popup.html')", browser_a)["result"].asString());
  // The file does exist one level above the folder, so a refusal is not due to its absence. URL
  // parsing already resolves the first two spellings, while "%2F" is no separator to it, so the
  // third arrives as a single segment.
  for (const char* path : {"../secret.txt", "%2e%2e/secret.txt", "%2E%2E%2Fsecret.txt"}) {
    EXPECT_EQ(std::string::npos,
              vantir.Eval(fetch + "('" + path + "')", browser_a)["result"].asString().find("200:"))
        << path;
  }

  const std::string log = vantir.Log();
  const size_t first = log.find("extension " + ExtensionId(a) + " loaded from " + a);
  const size_t second = log.find("extension " + ExtensionId(b) + " loaded from " + b);
  ASSERT_NE(std::string::npos, first) << log;
  ASSERT_NE(std::string::npos, second) << log;
  // Compares positions in the log: A's line comes before B's, as in the switch.
  EXPECT_LT(first, second);
  // The main window and one for each of the two extensions.
  EXPECT_EQ(3U, vantir.Windows().size());
}

TEST_F(NavigationTest, ExtensionsAndContextsPerBrowserDoNotMix) {
  Program vantir;
  const std::string a = WriteExtension(&vantir, "A");
  const std::string main = vantir.Page("main.html", "<html><body>main</body></html>");
  ASSERT_TRUE(vantir.Start(main, {"--load-extension=" + a, "--request-context-per-browser"}))
      << vantir.Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        return vantir.Log().find("Cannot mix --load-extension and --request-context-per-browser") !=
               std::string::npos;
      },
      std::chrono::seconds(30)))
      << vantir.Log();
  // A load that must not happen can only be given time to show itself, counted from the moment the
  // refusal is in the log.
  sleep(1);
  EXPECT_EQ(std::string::npos, vantir.Log().find("loaded from " + a));
  EXPECT_EQ(1U, vantir.Windows().size());
}

// Needs no running program, as it reads the files in the built bundle, and so does without the
// fixture.
TEST(InternalExtensionTest, ShipsUnderTheBundlesExtensionsFolder) {
  const std::string folder = kBundle + "/Contents/Resources/extensions/set_page_color";
  const std::string manifest = ReadFile(folder + "/manifest.json");
  EXPECT_NE(std::string::npos, manifest.find("\"default_popup\"")) << folder;
  EXPECT_FALSE(ReadFile(folder + "/popup.html").empty());
}

// The page sets a cookie with its response and asks for a second resource.
void RouteCookiePages(TestHttpServer* server) {
  TestHttpServer::Response first;
  first.body = "<html><body><img src=\"/second.png\"></body></html>";
  first.headers.push_back({"Content-Type", "text/html"});
  // Path=/ makes the cookie apply to /second.png as well. That request can only follow the page's
  // response, so the cookie has been offered by then.
  first.headers.push_back({"Set-Cookie", "room=1; Path=/"});
  server->Route("/room.html", first);
  TestHttpServer::Response second;
  // The body is no real picture; only the request for it counts.
  second.body = "x";
  server->Route("/second.png", second);
}

std::string CookieOfSecondRequest(TestHttpServer* server) {
  // Keeps three cases apart: an empty string while the request has not come, "(none)" when it came
  // without a cookie, and otherwise the cookie. The test can so wait for the request before it
  // judges.
  for (const TestHttpServer::Request& request : server->Requests())
    if (request.path == "/second.png") return request.cookie.empty() ? "(none)" : request.cookie;
  return std::string();
}

TEST_F(NavigationTest, BlockingContextSendsTheRoomServerNoCookies) {
  // The first round runs without the switch and shows that the cookie normally comes back;
  // otherwise "(none)" in the second round would prove nothing.
  for (bool block : {false, true}) {
    TestHttpServer server;
    RouteCookiePages(&server);
    // Declared after the server, so the program is stopped first at the end of each round. Both
    // are new in each round, so no cookie or request carries over.
    Program vantir;
    std::vector<std::string> args;
    if (block) args.push_back("--request-context-block-cookies");
    ASSERT_TRUE(vantir.Start(server.Url("/room.html"), args)) << vantir.Output();
    ASSERT_TRUE(
        WaitFor([&] { return !CookieOfSecondRequest(&server).empty(); }, std::chrono::seconds(30)));
    // The browser returns only the name and value, so "room=1; Path=/" comes back as "room=1".
    EXPECT_EQ(block ? "(none)" : "room=1", CookieOfSecondRequest(&server)) << block;
  }
}

}  // namespace
}  // namespace e2e
