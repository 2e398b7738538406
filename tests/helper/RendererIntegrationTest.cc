// The browser process in this program, the real helper program as its
// renderer: what pages see and how queries and focus travel.
#include <json/json.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ClientAppBrowser.h"
#include "MainMessageLoopStd.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_message_router.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace client {
namespace {

// The macro and the literal are joined at compile time. The path contains spaces, so it must be
// quoted if it ever passes through a shell.
const std::string kHelper =
    VANTIR_BUNDLE_DIR "/Contents/Frameworks/Vantir Helper.app/Contents/MacOS/Vantir Helper";

// Runs the framework's message loop on the calling thread until the condition holds, and returns
// false when the time is up. Callbacks to this thread arrive through this pumping, so a plain
// sleep in its place would wait for events that cannot come. A condition that already holds
// returns true without pumping.
bool PumpUntil(const std::function<bool()>& condition, int timeout_ms = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CefDoMessageLoopWork();
    usleep(1000);
  }
  return true;
}

// Answers each query with its own text and keeps a copy, so a test can check the text separately
// on its way to the browser process and on its way back.
class EchoHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int64, const CefString& request, bool,
               CefRefPtr<Callback> callback) override {
    requests.push_back(request.ToString());
    callback->Success(request);
    // Tells the router that this handler has taken the query. With false the router would offer it
    // to other handlers.
    return true;
  }
  std::vector<std::string> requests;
};

// Turns the framework's callbacks into plain fields that tests poll through PumpUntil. Query
// traffic goes to the router, and other process messages are recorded as text.
class TestClient : public CefClient,
                   public CefLifeSpanHandler,
                   public CefLoadHandler,
                   public CefRequestHandler {
 public:
  TestClient() {
    // The default configuration names the script functions cefQuery and cefQueryCancel. The
    // renderer's router must use the same names or queries do not arrive.
    CefMessageRouterConfig config;
    router_ = CefMessageRouterBrowserSide::Create(config);
    router_->AddHandler(&echo, false);
  }
  // The router keeps a plain pointer to echo, so the handler is removed before the members are
  // destroyed.
  ~TestClient() override { router_->RemoveHandler(&echo); }

  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    // The router looks first and returns true for its own query messages, which keeps them out of
    // the recorded list.
    if (router_->OnProcessMessageReceived(browser, source, message)) return true;
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    // Recorded as name, colon and first argument, for example
    // "ClientRenderer.FocusedNodeChanged:true". A message without arguments is recorded as false.
    messages.push_back(message->GetName().ToString() + ":" +
                       (args->GetSize() > 0 && args->GetBool(0) ? "true" : "false"));
    return true;
  }
  void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
  void OnBeforeClose(CefRefPtr<CefBrowser> b) override {
    // The router has to hear of the closing browser so that it can cancel queries still pending
    // for it. The same holds for a terminated renderer below.
    router_->OnBeforeClose(b);
    closed = true;
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading, bool, bool) override {
    // Set once and not cleared again, so it marks the first finished load. A test that navigates a
    // second time must reset it before waiting.
    if (!is_loading) loaded = true;
  }
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> b, TerminationStatus) override {
    router_->OnRenderProcessTerminated(b);
    terminated = true;
  }

  EchoHandler echo;
  CefRefPtr<CefBrowser> browser;
  std::vector<std::string> messages;
  bool loaded = false;
  bool closed = false;
  bool terminated = false;

 private:
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  IMPLEMENT_REFCOUNTING(TestClient);
};

// Writes a page into one temporary folder shared by the whole run, so pages can refer to each
// other by relative name. Writing the same name again replaces the earlier page.
std::string WritePage(const std::string& name, const std::string& html) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vantir-pages-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  const std::string path = folder + "/" + name;
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // path is returned.
  std::ofstream(path) << html;
  return path;
}

// Starts the framework once for all tests, with this program as the browser process and the helper
// program as its children.
class Framework : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/vantir-helper-home-XXXXXX";
    // Set before CefInitialize so that the framework and the child processes it starts see an
    // empty home directory.
    setenv("HOME", mkdtemp(pattern), 1);
    setenv("PLATFORM_PREFERRED_LANGUAGES", "en-US", 1);
    // Kept loaded to the end: objects the framework still holds at exit
    // stay reachable.
    static CefTestingLibraryLoader* loader = new CefTestingLibraryLoader();
    ASSERT_TRUE(loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    static char arg0[] = "HelperTests";
    // The array ends with a null pointer that the count of 1 leaves out, as is usual for argv.
    static char* argv[] = {arg0, nullptr};
    CefSettings settings;
    settings.no_sandbox = true;
    // Without this path the framework would start this test program again for its child processes.
    settings.browser_subprocess_path = kHelper;
    // Created before CefInitialize and destroyed after CefShutdown, so the loop object exists for
    // as long as the framework runs.
    loop_.reset(new MainMessageLoopStd());
    ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), settings, new ClientAppBrowser(), nullptr));
  }
  void TearDown() override {
    CefShutdown();
    loop_.reset();
  }

 private:
  std::unique_ptr<MainMessageLoopStd> loop_;
};

const ::testing::Environment* const kFramework = ::testing::AddGlobalTestEnvironment(new Framework);

// Gives each test its own client and browser. Open must succeed before Eval is used, because Eval
// reads the browser's identifier.
class RendererIntegrationTest : public ::testing::Test {
 protected:
  void Open(const std::string& path) {
    client_ = new TestClient();
    CefWindowInfo info;
    CefBrowserSettings settings;
    // The call returns before the browser exists. The wait below needs both the browser reference
    // and the first finished load, since either alone would let a test start too early.
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client_, "file://" + path, settings, nullptr,
                                              nullptr));
    ASSERT_TRUE(PumpUntil([this] { return client_->browser && client_->loaded; }));
  }
  void TearDown() override {
    // Open may have failed before the browser arrived, in which case there is nothing to close.
    if (client_ && client_->browser) {
      // The forced close skips any question by the page. Closing ends in OnBeforeClose, so the
      // loop must be pumped until that sets closed.
      client_->browser->GetHost()->CloseBrowser(true);
      EXPECT_TRUE(PumpUntil([this] { return client_->closed; }));
    }
  }
  // Evaluates script in the page, or in the frame named by the second argument, and returns the
  // parsed JSON result. A missing answer and a script error both fail the test, with the result
  // text in the message.
  Json::Value Eval(const std::string& script, const std::string& frame = std::string()) {
    const cef_testing::EvalResult result =
        cef_testing::Evaluate(client_->browser->GetIdentifier(), script, frame);
    EXPECT_TRUE(result.answered && result.ok) << script << ": " << result.text;
    Json::Value value;
    Json::Reader().parse(result.text, value);
    return value;
  }

  CefRefPtr<TestClient> client_;
};

TEST_F(RendererIntegrationTest, EveryFrameSeesTheProductValuesAndTheExtension) {
  // Written before the main page is opened, because the iframe asks for it as soon as that page
  // loads.
  WritePage("sub.html", "<html><body><script>window.subRan = true;</script></body></html>");
  Open(WritePage("main.html",
                 "<html><head><title>Main</title></head><body>"
                 "<iframe id=\"sub\" src=\"sub.html\"></iframe></body></html>"));
  // One array gathers all values in a single evaluation, and its order must match the list in
  // expected. The extension call is compared with undefined inside the script, since JSON cannot
  // carry undefined.
  const std::string probe =
      "[window.kovAppVersion, window.kovProVersion, window.kov_GrayRelease,"
      " typeof quillora_cef.somefunc, quillora_cef.somefunc('a', 'cb', {x: 1}) === undefined,"
      " typeof window.cefQuery, typeof window.cefQueryCancel, typeof window.RunPerfTest]";
  Json::Value expected(Json::arrayValue);
  for (const Json::Value& v : {Json::Value("1.0.0"), Json::Value("1.0"), Json::Value(true),
                               Json::Value("function"), Json::Value(true), Json::Value("function"),
                               Json::Value("function"), Json::Value("function")})
    expected.append(v);
  EXPECT_EQ(expected, Eval(probe));
  EXPECT_EQ(expected, Eval(probe, "sub"));
  // The main page has no subRan, so this also shows that the name "sub" really leads into the
  // iframe.
  EXPECT_EQ(Json::Value(true), Eval("window.subRan === true", "sub"));

  // The values are plain properties: a page may replace them.
  EXPECT_EQ(Json::Value("mine"), Eval("window.kovAppVersion = 'mine'; window.kovAppVersion"));
}

TEST_F(RendererIntegrationTest, QueriesAndRepliesKeepTheirExactText) {
  Open(WritePage("query.html", "<html><body></body></html>"));
  // The doubled backslashes leave the escapes for the script engine to decode. The closing 0 makes
  // the result a plain number instead of whatever cefQuery returns.
  Eval("window.reply = null; window.cefQuery({request: 'line one\\nl\\u00efne tw\\u00f6 \\u2603 ' + "
       "'\\u4e2d\\u6587', onSuccess: function(r) { window.reply = r; }, "
       "onFailure: function(c, m) { window.reply = 'failed ' + c + m; }}); 0");
  ASSERT_TRUE(PumpUntil([this] { return !client_->echo.requests.empty(); }));
  // The expected text as UTF-8 bytes, for example U+00EF as C3 AF and U+2603 as E2 98 83. A hex
  // escape swallows following hex digits, so a letter from a to f directly after one would need a
  // split literal.
  EXPECT_EQ("line one\nl\xC3\xAFne tw\xC3\xB6 \xE2\x98\x83 \xE4\xB8\xAD\xE6\x96\x87",
            client_->echo.requests.back());
  // The reply starts as null, so any other value means a callback has run. A failure stores text
  // beginning with "failed", which the comparison below then shows.
  ASSERT_TRUE(PumpUntil([this] { return Eval("window.reply !== null").asBool(); }));
  EXPECT_EQ(Json::Value("line one\nl\xC3\xAFne tw\xC3\xB6 \xE2\x98\x83 \xE4\xB8\xAD\xE6\x96\x87"),
            Eval("window.reply"));
}

TEST_F(RendererIntegrationTest, FocusReportsOnlyChangesOfTheEditableState) {
  Open(WritePage("focus.html",
                 "<html><body><input id=\"a\"><textarea id=\"b\"></textarea>"
                 "<div id=\"plain\" tabindex=\"0\">x</div></body></html>"));
  const int id = client_->browser->GetIdentifier();
  const std::string kMessage = "ClientRenderer.FocusedNodeChanged";

  ASSERT_TRUE(cef_testing::FocusElement(id, "a"));
  ASSERT_TRUE(PumpUntil([this] { return client_->messages.size() == 1; }));
  EXPECT_EQ(kMessage + ":true", client_->messages[0]);

  // Moving from the input to the textarea stays editable and must send nothing. Only the step to
  // the plain element changes the state; had the textarea reported too, messages[1] would end in
  // true.
  ASSERT_TRUE(cef_testing::FocusElement(id, "b"));
  ASSERT_TRUE(cef_testing::FocusElement(id, "plain"));
  ASSERT_TRUE(PumpUntil([this] { return client_->messages.size() == 2; }));
  EXPECT_EQ(kMessage + ":false", client_->messages[1]);

  // The plain element was not editable, so losing focus leaves the state at false and no third
  // message may follow.
  ASSERT_TRUE(cef_testing::ClearFocus(id));
  Eval("0");  // a round trip after the focus change
  EXPECT_EQ(2U, client_->messages.size());
}

TEST_F(RendererIntegrationTest, ChildProcessGetsNoneOfTheBrowserProcessSwitches) {
  Open(WritePage("blank.html", "<html></html>"));
  const char* const kBrowserOnly[] = {
      "--no-proxy-server", "--no-sandbox", "--process-per-site", "--user-agent",
      "--register-pepper-plugins", "--ppapi-out-of-process", "--ppapi-flash-path",
      "--ppapi-flash-version", "--autoplay-policy", "--enable-media-stream", "--lang",
      "--disable-gpu-shader-disk-cache"};
  const auto lines = cef_testing::LaunchedCommandLines();
  // With no recorded launches the loops below would check nothing and pass.
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    for (const std::string& arg : line) {
      // Compares just the leading characters, so "--lang" also catches "--lang=en-US". An argument
      // shorter than the name cannot match.
      for (const char* name : kBrowserOnly)
        EXPECT_NE(0, arg.compare(0, strlen(name), name)) << arg;
    }
  }
}

// Once the renderer is killed, the fixture's TearDown still has to close the browser within its
// time limit, which is the second half of what this test checks.
TEST_F(RendererIntegrationTest, ADeadHelperIsNoticedAndNothingHangs) {
  Open(WritePage("dies.html", "<html></html>"));
  ASSERT_TRUE(cef_testing::KillRenderer(client_->browser->GetIdentifier()));
  EXPECT_TRUE(PumpUntil([this] { return client_->terminated; }));
}

}  // namespace
}  // namespace client
