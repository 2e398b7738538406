// Creating and closing browsers: identifiers, the asynchronous creation, and
// the close sequence that ends the renderer.
#include <signal.h>

#include <algorithm>
#include <chrono>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "gtest/gtest.h"
#include "testing/BrowserTestHooks.h"

namespace {

using browser_test::WritePage;

// Opens real browsers through TestClient and ends them by the different close calls. Each step is
// judged by the events the client recorded and by whether the renderer's pid still exists. A test
// that checks the process reads its pid while the browser is open, because the pid is looked up by
// browser. Most waits run the main loop, so an event checked without a wait must already have been
// recorded.
TEST(CloseTest, AsynchronousCreationCallsOnAfterCreatedLater) {
  CefRefPtr<TestClient> first = TestClient::OpenAndLoad(WritePage("a.html", "<p>a"));
  ASSERT_TRUE(first);
  CefRefPtr<TestClient> second = new TestClient();
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(window_info, second.get(),
                                            WritePage("b.html", "<title>b</title>"), settings,
                                            nullptr, nullptr));
  // Checked before the loop runs again: creation must not call back from inside CreateBrowser.
  EXPECT_FALSE(second->Has("created"));
  ASSERT_TRUE(second->WaitFor("loading:0"));
  EXPECT_EQ(second->IndexOf("created"), 0);
  EXPECT_GT(second->id(), first->id());
  EXPECT_FALSE(second->browser_->IsSame(first->browser_));
  EXPECT_NE(cef_testing::RendererPid(second->id()), cef_testing::RendererPid(first->id()));
  EXPECT_TRUE(first->CloseAndWait());
  EXPECT_TRUE(second->CloseAndWait());
}

TEST(CloseTest, CloseAsksDoCloseThenClosesAndReapsTheRenderer) {
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(WritePage("close.html", "<p>close"));
  ASSERT_TRUE(client);
  const int pid = cef_testing::RendererPid(client->id());
  ASSERT_NE(pid, 0);
  client->browser_->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(client->WaitFor("beforeclose"));
  // Both are positions in the client's event list, so this compares order, not just presence.
  EXPECT_LT(client->IndexOf("doclose"), client->IndexOf("beforeclose"));
  // The renderer released its context before it ended.
  EXPECT_TRUE(browser_test::WaitUntil([&] { return kill(pid, 0) == -1; }));
  EXPECT_FALSE(client->Has("terminated:" + std::to_string(TS_ABNORMAL_TERMINATION)));
  EXPECT_FALSE(client->browser_->GetMainFrame()->IsValid());
  EXPECT_EQ(client->browser_->GetHost()->GetClient(), nullptr);
  const std::vector<int> ids = cef_testing::BrowserIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), client->id()), 0);
}

TEST(CloseTest, DoCloseReturningTrueLeavesTheCloseToTheClient) {
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(WritePage("defer.html", "<p>defer"));
  ASSERT_TRUE(client);
  client->do_close_result_ = true;
  client->browser_->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(client->WaitFor("doclose"));
  // That something does not happen cannot be waited for, so the loop runs for a fixed time before
  // the absence is checked.
  browser_test::PumpFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(client->Has("beforeclose"));
  EXPECT_NE(cef_testing::RendererPid(client->id()), 0);

  client->browser_->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client->WaitFor("beforeclose"));
  // The count still being one shows that the forced close did not ask DoClose a second time.
  EXPECT_EQ(client->Count("doclose"), 1u);
}

TEST(CloseTest, TryCloseBrowserClosesAtOnce) {
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(WritePage("try.html", "<p>try"));
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->browser_->GetHost()->TryCloseBrowser());
  // Has, not WaitFor: the browser must be gone by the time TryCloseBrowser returns.
  EXPECT_TRUE(client->Has("beforeclose"));
}

TEST(CloseTest, ARendererThatDoesNotEndIsKilledAfterTheGracePeriod) {
  CefRefPtr<TestClient> client = new TestClient();
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  ASSERT_TRUE(CefBrowserHost::CreateBrowserSync(
      window_info, client.get(), WritePage("busy.html", "<script>for (;;) {}</script>"),
      settings, nullptr, nullptr));
  // The endless script keeps the page from finishing its load, so the start of the load is the
  // last event to wait for. OpenAndLoad would not fit here.
  ASSERT_TRUE(client->WaitFor("start:main"));
  const int pid = cef_testing::RendererPid(client->id());
  ASSERT_NE(pid, 0);
  client->browser_->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client->WaitFor("beforeclose"));
  EXPECT_TRUE(browser_test::WaitUntil([&] { return kill(pid, 0) == -1; }));
}

}  // namespace
