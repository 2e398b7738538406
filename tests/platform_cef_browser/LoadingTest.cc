// Loading pages: event order, file and HTTP documents, cookies, errors,
// console lines and navigation started by the page.
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "TestHttpServer.h"
#include "gtest/gtest.h"
#include "testing/BrowserTestHooks.h"

namespace {

using browser_test::WritePage;

TEST(LoadingTest, FilePageReportsItsEventsInOrder) {
  const std::string url = WritePage(
      "order.html", "<html><head><title>Order page</title></head>"
                    "<body><script>console.log('script ran');</script></body></html>");
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(url);
  ASSERT_TRUE(client);

  // The list is a subsequence of what the client records: other events may stand between these.
  // The script's console line has to come after the title and before the end of the frame's load,
  // because the script runs while the page is parsed.
  const std::vector<std::string> kOrder = {"created",
                                           "loading:1",
                                           "address:main:" + url,
                                           "start:main",
                                           "title:Order page",
                                           "console:" + std::to_string(LOGSEVERITY_INFO) +
                                               ":script ran",
                                           "end:main:200",
                                           "loading:0"};
  // Starting below zero lets the first expected event stand at index 0. From then on the
  // comparison is strict, so each event has to come later than the one before it.
  int previous = -1;
  for (const std::string& event : kOrder) {
    const int index = client->IndexOf(event);
    EXPECT_GT(index, previous) << event;
    previous = index;
  }
  EXPECT_EQ(client->browser_->GetMainFrame()->GetURL().ToString(), url);
  EXPECT_TRUE(client->browser_->HasDocument());
  EXPECT_FALSE(client->browser_->IsLoading());
  EXPECT_TRUE(client->CloseAndWait());
}

TEST(LoadingTest, FailedLoadsReportTheirErrorAndLeaveAnEmptyDocument) {
  // A port that was just free: nothing listens there.
  std::string refused_url;
  {
    TestHttpServer closed;
    // The address is copied out, so it outlives the server, which ends with this block and before
    // any case is loaded.
    refused_url = closed.Url("/");
  }
  struct Case {
    std::string url;
    int error;
  };
  // Each case fails at another stage: opening a file, connecting, resolving a name and choosing a
  // scheme. The top level name "invalid" is reserved and never resolves.
  const Case kCases[] = {
      {browser_test::FileUrl("no-such-page.html"), ERR_FILE_NOT_FOUND},
      {refused_url, ERR_CONNECTION_REFUSED},
      {"http://no-such-host.invalid/", ERR_NAME_NOT_RESOLVED},
      {"unheard-of-scheme://page", ERR_UNKNOWN_URL_SCHEME},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.url);
    CefRefPtr<TestClient> client = TestClient::OpenAndLoad(test.url);
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->Has("error:main:" + std::to_string(test.error)));
    // A failed load must not report the start of a document, only its error.
    EXPECT_FALSE(client->Has("start:main"));
    // The browser still has to answer scripts after the failure. Results come back as JSON text,
    // so an empty title reads as two quote characters and not as an empty string.
    const cef_testing::EvalResult result = cef_testing::Evaluate(client->id(), "document.title");
    EXPECT_TRUE(result.answered && result.ok);
    EXPECT_EQ(result.text, "\"\"");
    EXPECT_TRUE(client->CloseAndWait());
  }
}

TEST(LoadingTest, HttpPagesSendAndStoreCookiesAndReportTheirStatus) {
  TestHttpServer server;
  // The store is global: a name of this run's own.
  static int run = 0;
  const std::string cookie = "session" + std::to_string(++run) + "=abc123";
  TestHttpServer::Response set;
  set.body = "<title>set</title>";
  // The second cookie carries bytes outside ASCII and belongs to another path. It must not disturb
  // the storing of the first one, which is what the later checks look for.
  set.headers = {{"Set-Cookie", cookie + "; Path=/"},
                 {"Set-Cookie", "other=\xE2\x9C\x93x; Path=/elsewhere"}};
  server.Route("/set", set);
  TestHttpServer::Response check;
  check.body = "<title>check</title>";
  server.Route("/check", check);

  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(server.Url("/set"));
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->Has("end:main:200"));
  EXPECT_TRUE(client->Has("title:set"));

  client->browser_->GetMainFrame()->LoadURL(server.Url("/check"));
  ASSERT_TRUE(client->WaitForNextLoad());
  // No route is set for this path, so the server answers with its own 404 page. That page still
  // loads as a document: it has a title and an end event, not an error.
  client->browser_->GetMainFrame()->LoadURL(server.Url("/missing"));
  ASSERT_TRUE(client->WaitForNextLoad());
  EXPECT_TRUE(client->Has("end:main:404"));
  EXPECT_TRUE(client->Has("title:not found"));

  const std::vector<TestHttpServer::Request> requests = server.Requests();
  // One request for each of the three loads, in order. The count must hold before the entries are
  // indexed below.
  ASSERT_EQ(requests.size(), 3u);
  // The first request goes out before any response could set the cookie, so it must not carry it.
  // The second one must.
  EXPECT_EQ(requests[0].cookie.find(cookie), std::string::npos);
  EXPECT_EQ(requests[1].path, "/check");
  EXPECT_NE(requests[1].cookie.find(cookie), std::string::npos) << requests[1].cookie;
  EXPECT_TRUE(client->CloseAndWait());
}

TEST(LoadingTest, SubFramesEndWithTheStatusOfTheirOwnDocument) {
  TestHttpServer server;
  TestHttpServer::Response holder;
  // The frames' names turn up in their events, as in "end:good:200". Only /good has a route.
  holder.body = "<title>holder</title><iframe name=good src='/good'></iframe>"
                "<iframe name=gone src='/missing'></iframe>";
  server.Route("/holder", holder);
  TestHttpServer::Response good;
  good.body = "<p>good";
  server.Route("/good", good);

  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(server.Url("/holder"));
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->Has("end:main:200"));
  EXPECT_TRUE(client->Has("end:good:200"));
  EXPECT_TRUE(client->Has("end:gone:404"));
  // The holder's own 200 must not be reported for a frame whose document got a 404.
  EXPECT_FALSE(client->Has("end:gone:200"));
  EXPECT_TRUE(client->CloseAndWait());
}

TEST(LoadingTest, ConsoleLinesReachTheClientTheHookAndTheLog) {
  const std::string url = WritePage(
      "console.html",
      "<script>console.error('failure \\u00e9 ' + (1 + 1));\nconsole.warn('careful');</script>");
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(url);
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->Has("console:" + std::to_string(LOGSEVERITY_ERROR) + ":failure \xC3\xA9 2"));
  EXPECT_TRUE(client->Has("console:" + std::to_string(LOGSEVERITY_WARNING) + ":careful"));

  // The hook keeps the lines with their level, source and frame, and must hold exactly the two
  // that the page wrote, in that order.
  const std::vector<CefBrowserConsoleLine> lines = cef_testing::ConsoleLines(client->id());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, LOGSEVERITY_ERROR);
  EXPECT_EQ(lines[0].message, "failure \xC3\xA9 2");
  EXPECT_EQ(lines[0].source, url);
  EXPECT_EQ(lines[0].frame_id, client->browser_->GetMainFrame()->GetIdentifier());
  EXPECT_NE(browser_test::ReadLog().find("failure \xC3\xA9 2"), std::string::npos);
  EXPECT_TRUE(client->CloseAndWait());
}

TEST(LoadingTest, PageNavigationLoadsTheNextDocument) {
  // The target has to exist before the first page opens, since that page moves on by itself. Its
  // relative address resolves to the directory of first.html.
  WritePage("second.html", "<title>Second</title>");
  // Once the first document has loaded: a navigation during the load would
  // take the first document's place in the history.
  const std::string url = WritePage(
      "first.html",
      "<title>First</title><script>onload = () => setTimeout(() => location.href = 'second.html');"
      "</script>");
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(url);
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->WaitFor("title:Second"));
  ASSERT_TRUE(client->WaitFor("address:main:" + browser_test::FileUrl("second.html")));
  // The title of a document is reported before its loading ends, so the loading state is polled
  // here and not read once.
  EXPECT_TRUE(browser_test::WaitUntil([&] { return !client->browser_->IsLoading(); }));
  // True only if the second document got a history entry of its own and did not replace the first.
  EXPECT_TRUE(client->browser_->CanGoBack());
  // The first document's context went away.
  EXPECT_TRUE(client->WaitForMessage("context-released"));
  EXPECT_TRUE(client->CloseAndWait());
}

}  // namespace
