// Before a frame navigates the client hears of it with the right frame, the
// request and how the navigation came; its "true" cancels the navigation.
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "TestHttpServer.h"
#include "gtest/gtest.h"
#include "include/cef_render_handler.h"

namespace {

using browser_test::WritePage;

// The last path segment, enough to tell the test's pages apart.
std::string Tail(const std::string& url) { return url.substr(url.find_last_of('/') + 1); }

// Records "browse:<frame>:<page>:<method>:<gesture>:<redirect>"; cancels
// the navigations to pages whose name holds "cancel". Windowless, so that a
// test can click like a user.
class BrowseClient : public TestClient, public CefRenderHandler {
 public:
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  // The view must cover the point the gesture test clicks, (50, 50).
  void GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override { rect = CefRect(0, 0, 400, 300); }
  void OnPaint(CefRefPtr<CefBrowser>, PaintElementType, const RectList&, const void*, int,
               int) override {}
  bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool user_gesture,
                      bool is_redirect) override {
    const std::string url = request->GetURL().ToString();
    // The main frame is written as "main" whatever its own name; a sub-frame goes by its name, so
    // the iframe named sub gives "browse:sub:bb-child:GET:0:0". The two flags print as 0 or 1.
    events_.push_back("browse:" + std::string(frame->IsMain() ? "main" : frame->GetName().ToString()) +
                      ":" + Tail(url) + ":" + request->GetMethod().ToString() + ":" +
                      std::to_string(user_gesture) + ":" + std::to_string(is_redirect));
    // Only the last segment is searched, so the folder's name cannot cancel a navigation. The
    // event is recorded before this answer, so cancelled navigations are heard too.
    return Tail(url).find("cancel") != std::string::npos;
  }

  // Returns null when the browser's creation is refused. A client that is returned may not have
  // loaded anything yet, so callers wait for its events before they use browser_.
  static CefRefPtr<BrowseClient> Open(const std::string& url) {
    CefRefPtr<BrowseClient> client = new BrowseClient();
    CefWindowInfo info;
    info.SetAsWindowless(nullptr);
    CefBrowserSettings settings;
    if (!CefBrowserHost::CreateBrowser(info, client.get(), url, settings, nullptr, nullptr))
      return nullptr;
    return client;
  }

  // One event per line, for the failure messages.
  std::string Events() const {
    std::string all;
    for (const std::string& event : events_) all += event + "\n";
    return all;
  }

  IMPLEMENT_REFCOUNTING(BrowseClient);
};

struct BrowseCase {
  const char* name;
  // The page opened, on the test server; what the client must hear, and
  // must not.
  const char* path;
  // Must hold at least one event: the test compares the first one with the start of the main
  // frame's load.
  std::vector<std::string> heard;
  std::vector<std::string> not_heard;
};

// One server serves all the cases, since the routes are fixed and no case changes them.
class BeforeBrowseTest : public testing::TestWithParam<BrowseCase> {
 protected:
  static void SetUpTestSuite() {
    server_ = new TestHttpServer();
    server_->Route("/bb-main", {200, "<title>main</title>", {{"Content-Type", "text/html"}}});
    server_->Route("/bb-frames", {200, "<iframe name=sub src='/bb-child'></iframe>",
                                  {{"Content-Type", "text/html"}}});
    server_->Route("/bb-child", {200, "<p>child</p>", {{"Content-Type", "text/html"}}});
    // The redirect is heard as two navigations: first bb-from with a redirect flag of 0, then
    // bb-to with 1.
    server_->Route("/bb-from", {302, "", {{"Location", "/bb-to"}}});
    server_->Route("/bb-to", {200, "<title>to</title>", {{"Content-Type", "text/html"}}});
    // The page submits its own form while it loads, so the POST comes without a user gesture and
    // its flag is 0.
    server_->Route("/bb-form", {200,
                                "<form method=post action='/bb-posted'><input name=a value=1>"
                                "</form><script>document.forms[0].submit()</script>",
                                {{"Content-Type", "text/html"}}});
    server_->Route("/bb-posted", {200, "<title>posted</title>", {{"Content-Type", "text/html"}}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static TestHttpServer* server_;
};
TestHttpServer* BeforeBrowseTest::server_ = nullptr;

TEST_P(BeforeBrowseTest, TheClientHearsOfTheNavigationFromItsOwnFrame) {
  const BrowseCase& c = GetParam();
  CefRefPtr<BrowseClient> client = BrowseClient::Open(server_->Url(c.path));
  ASSERT_TRUE(client);
  for (const std::string& event : c.heard) EXPECT_TRUE(client->WaitFor(event, 20)) << client->Events();
  ASSERT_TRUE(client->WaitFor("loading:0"));
  // An unwanted event could still arrive after the load is over; pumping a little longer gives it
  // time to show before its absence is checked.
  browser_test::PumpFor(std::chrono::milliseconds(300));
  for (const std::string& event : c.not_heard) EXPECT_FALSE(client->Has(event)) << event;
  // Each navigation is heard before its frame's load starts.
  EXPECT_LT(client->IndexOf(c.heard.front()), client->IndexOf("start:main"));
  EXPECT_TRUE(client->CloseAndWait());
}

INSTANTIATE_TEST_SUITE_P(
    Navigations, BeforeBrowseTest,
    testing::Values(
        BrowseCase{"MainFrame", "/bb-main", {"browse:main:bb-main:GET:0:0"}, {}},
        // The message router drops the frame's queries on this call: a
        // sub-frame must never pass for the main frame.
        BrowseCase{"SubFrame",
                   "/bb-frames",
                   {"browse:main:bb-frames:GET:0:0", "browse:sub:bb-child:GET:0:0"},
                   {"browse:main:bb-child:GET:0:0"}},
        BrowseCase{"Redirect",
                   "/bb-from",
                   {"browse:main:bb-from:GET:0:0", "browse:main:bb-to:GET:0:1"},
                   {}},
        BrowseCase{"FormPost",
                   "/bb-form",
                   {"browse:main:bb-form:GET:0:0", "browse:main:bb-posted:POST:0:0"},
                   {}}),
    [](const testing::TestParamInfo<BrowseCase>& info) { return std::string(info.param.name); });

TEST(BeforeBrowseGestureTest, AClickedLinkComesWithTheUserGesture) {
  const std::string target = WritePage("bb-target.html", "<title>target</title>");
  // The link is a block as large as the view, 400 by 300 with no margin, so a click at (50, 50)
  // lands on it once the page is laid out.
  const std::string page = WritePage(
      "bb-link.html",
      "<style>a{display:block;width:400px;height:300px}body{margin:0}</style>"
      "<a href='bb-target.html'>go</a>");
  CefRefPtr<BrowseClient> client = BrowseClient::Open(page);
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->WaitFor("loading:0"));
  // A script's navigation is no gesture.
  client->browser_->GetMainFrame()->ExecuteJavaScript("location.href = 'bb-target.html?script'",
                                                      "", 0);
  // Tail keeps the query, so "?script" tells this navigation apart from the later click on the
  // same page, which is recorded without it.
  ASSERT_TRUE(client->WaitFor("browse:main:bb-target.html?script:GET:0:0", 10))
      << client->Events();
  // The script's navigation must finish before the link page is loaded again, so that the two
  // loads do not mix.
  ASSERT_TRUE(client->WaitFor("title:target"));
  client->browser_->GetMainFrame()->LoadURL(page);
  ASSERT_TRUE(client->WaitForNextLoad());
  CefMouseEvent at;
  at.x = 50;
  at.y = 50;
  CefRefPtr<CefBrowserHost> host = client->browser_->GetHost();
  // The first clicks may land before the page is laid out.
  for (int attempt = 0; attempt < 5 && !client->Has("browse:main:bb-target.html:GET:1:0");
       ++attempt) {
    // A click is a move to the point, a press (false) and a release (true), each with the left
    // button and a click count of 1.
    host->SendMouseMoveEvent(at, false);
    host->SendMouseClickEvent(at, MBT_LEFT, false, 1);
    host->SendMouseClickEvent(at, MBT_LEFT, true, 1);
    // Waits up to two seconds for this attempt. The loop condition then stops further clicks once
    // the navigation has been heard; the result is left to the check after the loop.
    client->WaitFor("browse:main:bb-target.html:GET:1:0", 2);
  }
  EXPECT_TRUE(client->WaitFor("browse:main:bb-target.html:GET:1:0", 10)) << client->Events();
  EXPECT_TRUE(client->CloseAndWait());
}

TEST(BeforeBrowseCancelTest, ATrueAnswerCancelsTheNavigation) {
  // The page really exists, so its title would be recorded if the navigation went through.
  WritePage("bb-cancel.html", "<title>cancelled page</title>");
  CefRefPtr<BrowseClient> client =
      BrowseClient::Open(WritePage("bb-stay.html", "<title>stay</title>"));
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->WaitFor("title:stay"));
  // The first page must be fully loaded before the script runs: the relative address is resolved
  // against it, and it is the page that must remain.
  ASSERT_TRUE(client->WaitFor("loading:0"));
  client->browser_->GetMainFrame()->ExecuteJavaScript("location.href = 'bb-cancel.html'", "", 0);
  ASSERT_TRUE(client->WaitFor("browse:main:bb-cancel.html:GET:0:0", 10)) << client->Events();
  // A cancelled navigation is not silent: the client gets a load error for the main frame.
  EXPECT_TRUE(client->WaitFor("error:main:-3", 10)) << client->Events();
  // Leaves time for the cancelled page to load after all, so that the missing title and the
  // unchanged URL mean something.
  browser_test::PumpFor(std::chrono::milliseconds(500));
  EXPECT_FALSE(client->Has("title:cancelled page"));
  EXPECT_EQ("bb-stay.html", Tail(client->browser_->GetMainFrame()->GetURL().ToString()));
  EXPECT_TRUE(client->CloseAndWait());
}

}  // namespace
