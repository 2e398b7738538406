// The page commands of the control socket, sent through a real socket to the
// server of this process: the answers come from the browser on the main loop.
#include <json/json.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "BrowserTestSupport.h"
#include "ControlServer.h"
#include "TestClient.h"
#include "gtest/gtest.h"

namespace {

using browser_test::WritePage;

// Sends one request line and reads one answer line (blocking, off the main
// thread); null on any failure.
Json::Value Exchange(const std::string& path, const std::string& line) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Json::Value();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and one byte is held back, so the path stays terminated; a longer path
  // is cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  std::string answer;
  // The line and its newline go out in one write, and a partial write counts as a failure. The
  // answer then stays empty, which fails to parse and comes back as null.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::write(fd, (line + "\n").data(), line.size() + 1) == static_cast<ssize_t>(line.size() + 1)) {
    char byte = 0;
    pollfd poll_fd{fd, POLLIN, 0};
    // Reading single bytes stops exactly at the newline that ends the answer. The 30 second limit
    // applies to each byte, not to the whole answer. A timeout, an error or a closed socket ends
    // the loop too, and the parse below decides whether what came is enough.
    while (::poll(&poll_fd, 1, 30000) == 1 && ::read(fd, &byte, 1) == 1 && byte != '\n') {
      answer.push_back(byte);
    }
  }
  ::close(fd);
  Json::Value value;
  Json::Reader reader;
  if (!reader.parse(answer, value)) return Json::Value();
  return value;
}

class ControlCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test programs that run at the same time from sharing a socket. One
    // server serves all tests of the suite.
    path_ = "/tmp/cef-control-test-" + std::to_string(::getpid()) + ".sock";
    ASSERT_TRUE(platform::ControlServer::Start(path_));
  }
  static void TearDownTestSuite() { platform::ControlServer::Stop(); }

  void SetUp() override {
    // Written before the main page is opened, because that page's iframe loads it.
    WritePage("control-child.html", "<input id=inner>");
    client_ = TestClient::OpenAndLoad(
        WritePage("control.html",
                  "<title>control</title><input id=outer>"
                  "<iframe id=sub src='control-child.html'></iframe>"
                  "<script>var answer = 42; console.log('hello');</script>"));
    ASSERT_TRUE(client_);
    // Two frames are the main one and "sub". Tests that name the sub-frame or its element rely on
    // it being there.
    ASSERT_TRUE(browser_test::WaitUntil([&] { return client_->browser_->GetFrameCount() == 2; }));
  }

  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there may be no client to close.
    if (client_) {
      EXPECT_TRUE(client_->CloseAndWait());
    }
  }

  // Runs `request` while the main loop serves it.
  static Json::Value Send(const Json::Value& request) {
    Json::StreamWriterBuilder builder;
    // Without indentation the request is written on a single line. This matters because a newline
    // ends a request on the socket.
    builder["indentation"] = "";
    // Exchange blocks, while the answer is produced on the main loop, so it has to run on another
    // thread. Waiting for the future here without running the loop would leave both sides waiting
    // for each other.
    std::future<Json::Value> answer =
        std::async(std::launch::async, Exchange, path_, Json::writeString(builder, request));
    browser_test::WaitUntil([&] {
      return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }, 40);
    // This returns at once when the wait above succeeded. If the wait gave up, it blocks until
    // Exchange reaches its own time limit.
    return answer.get();
  }

  Json::Value Request(const std::string& command) {
    Json::Value request(Json::objectValue);
    request["cmd"] = command;
    // Every request made here is aimed at this test's browser; a test that needs another target
    // overwrites the field or builds its own object.
    request["browser"] = client_->id();
    return request;
  }

  static std::string path_;
  CefRefPtr<TestClient> client_;
};

std::string ControlCommandsTest::path_;

TEST_F(ControlCommandsTest, EvalAnswersValuesAsJsonAndExceptionsAsErrors) {
  struct Case {
    const char* script;
    const char* frame;
    const char* result;  // null: an error is expected
  };
  // The page sets answer to 42, so the first case gives 43. The sub-frame has its own globals,
  // where the same name is undefined. The last case has no expected result and must carry the
  // exception's text in its error.
  const Case cases[] = {
      {"answer + 1", nullptr, "43"},
      {"({a: [1, 'two']})", nullptr, "{\"a\":[1,\"two\"]}"},
      {"typeof answer", "sub", "\"undefined\""},
      {"throw new Error('boom')", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Json::Value request = Request("eval");
    request["script"] = c.script;
    // Without this field the script runs in the main frame.
    if (c.frame != nullptr) request["frame"] = c.frame;
    const Json::Value answer = Send(request);
    ASSERT_TRUE(answer.isObject());
    if (c.result == nullptr) {
      EXPECT_FALSE(answer["ok"].asBool());
      EXPECT_NE(answer["error"].asString().find("boom"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(answer["ok"].asBool()) << answer.toStyledString();
    Json::Value expected;
    ASSERT_TRUE(Json::Reader().parse(c.result, expected));
    // Both sides are parsed JSON, so spacing and the order of object keys do not matter.
    EXPECT_EQ(answer["result"], expected);
  }
}

TEST_F(ControlCommandsTest, BadRequestsGetErrors) {
  // Each of the four requests is wrong in one way: a browser id that is not in use, an eval
  // without a script, an element that is a number, and an eval without a browser.
  Json::Value unknown = Request("console");
  unknown["browser"] = 9999;
  Json::Value no_script = Request("eval");
  Json::Value bad_element = Request("focus");
  bad_element["element"] = 5;
  Json::Value no_browser(Json::objectValue);
  no_browser["cmd"] = "eval";
  no_browser["script"] = "1";
  for (const Json::Value& request : {unknown, no_script, bad_element, no_browser}) {
    const Json::Value answer = Send(request);
    EXPECT_FALSE(answer["ok"].asBool()) << request.toStyledString();
    EXPECT_FALSE(answer["error"].asString().empty());
  }
}

TEST_F(ControlCommandsTest, InputRequestsSayWhatTheyCannotDo) {
  struct Case {
    const char* request;  // merged into the browser's request
    const char* error;    // a part of the expected error
  };
  // The cases cover missing fields, unknown names and values of the wrong type, and commands that
  // need something which is not there, such as an open menu. For example, an answers list holding
  // 5 or an empty string is refused with the same text, since each entry must be a path or null.
  const Case cases[] = {
      {"{\"cmd\":\"key\",\"key\":\"NoSuchKey\"}", "unknown key"},
      {"{\"cmd\":\"key\",\"key\":\"a\",\"modifiers\":[\"hyper\"]}", "unknown modifier"},
      {"{\"cmd\":\"key\"}", "\"key\" name"},
      {"{\"cmd\":\"context_menu\",\"action\":\"choose\",\"id\":26500}",
       "no context menu"},
      {"{\"cmd\":\"context_menu\",\"action\":\"spin\"}", "unknown context_menu action"},
      {"{\"cmd\":\"context_menu\",\"action\":\"open\"}", "\"x\" and \"y\""},
      {"{\"cmd\":\"drag\",\"x\":1,\"y\":1}", "\"operations\""},
      {"{\"cmd\":\"drag\",\"x\":1,\"y\":1,\"operations\":[\"fling\"]}",
       "unknown drag operation"},
      {"{\"cmd\":\"file_dialog_answers\",\"answers\":[5]}", "a path, or null"},
      {"{\"cmd\":\"file_dialog_answers\",\"answers\":[\"\"]}", "a path, or null"},
      {"{\"cmd\":\"file_dialog_answers\"}", "\"answers\""},
      {"{\"cmd\":\"views\",\"id\":999999}", "no window"},
  };
  for (const Case& c : cases) {
    Json::Value request;
    ASSERT_TRUE(Json::Reader().parse(c.request, request)) << c.request;
    // Added after parsing, because the id is known only at run time and the table holds plain
    // literals.
    request["browser"] = client_->id();
    const Json::Value answer = Send(request);
    EXPECT_FALSE(answer["ok"].asBool()) << c.request;
    // Only a part of the error is compared, so the wording around it can change without breaking
    // the test.
    EXPECT_NE(std::string::npos, answer["error"].asString().find(c.error))
        << c.request << " -> " << answer["error"].asString();
  }
  // The menu read before any menu: none.
  Json::Value read = Request("context_menu");
  // Unlike the bad actions above, a context_menu request without an action is a plain read, and
  // its menu is null.
  EXPECT_TRUE(Send(read)["menu"].isNull());
}

TEST_F(ControlCommandsTest, ConsoleListsThePagesMessages) {
  // The page's message reaches the browser on its own time. Asking for the console before the
  // client has seen the message could give an empty list.
  ASSERT_TRUE(browser_test::WaitUntil([&] {
    for (const std::string& event : client_->events_) {
      if (event.find(":hello") != std::string::npos) return true;
    }
    return false;
  }));
  const Json::Value answer = Send(Request("console"));
  ASSERT_TRUE(answer["ok"].asBool());
  ASSERT_TRUE(answer["lines"].isArray());
  // The page logs once, so a second line would mean a message was stored twice.
  ASSERT_EQ(answer["lines"].size(), 1u);
  EXPECT_EQ(answer["lines"][0].asString(), "hello");
}

TEST_F(ControlCommandsTest, FocusMovesIntoAFrameAndOut) {
  Json::Value request = Request("focus");
  // The request gives no frame: "inner" exists only in the sub-frame's document, so the command
  // has to look there too.
  request["element"] = "inner";
  ASSERT_TRUE(Send(request)["ok"].asBool());
  // The answer can come before the browser knows of the new focused frame, so the frame is polled
  // for.
  EXPECT_TRUE(browser_test::WaitUntil(
      [&] { return client_->browser_->GetFocusedFrame()->GetName() == "sub"; }));
  request["element"] = "outer";
  ASSERT_TRUE(Send(request)["ok"].asBool());
  EXPECT_TRUE(browser_test::WaitUntil(
      [&] { return client_->browser_->GetFocusedFrame()->IsMain(); }));
  // An explicit null is a valid element here, while the number 5 in BadRequestsGetErrors is
  // refused.
  request["element"] = Json::Value();
  EXPECT_TRUE(Send(request)["ok"].asBool());
}

TEST(ControlWindowsTest, WindowsNameTheBrowserInThemAndItsAddress) {
  const std::string path = "/tmp/cef-control-windows-" + std::to_string(::getpid()) + ".sock";
  // This test is outside the fixture, so it starts and stops a server of its own, on a path that
  // differs from the suite's.
  ASSERT_TRUE(platform::ControlServer::Start(path));
  NSWindow* window = (new NSWindow())
                         ->initWithContentRect_styleMask_backing_defer(
                             NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskTitled,
                             NSBackingStoreBuffered, NO);
  // Closing must not release the window, since the test still reads it and releases it itself at
  // the end.
  window->setReleasedWhenClosed(NO);
  // The second window never gets a browser. It shows that such windows are listed as well, with a
  // null browser.
  NSWindow* empty = (new NSWindow())
                        ->initWithContentRect_styleMask_backing_defer(
                            NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled,
                            NSBackingStoreBuffered, NO);
  empty->setReleasedWhenClosed(NO);
  CefRefPtr<TestClient> client = new TestClient();
  CefWindowInfo window_info;
  // Placing the browser in the content view is what ties it to this window in the answer.
  window_info.SetAsChild(window->contentView(), 0, 0, 300, 200);
  CefBrowserSettings settings;
  const std::string url = WritePage("windows.html", "<p>w");
  ASSERT_TRUE(CefBrowserHost::CreateBrowserSync(window_info, client.get(), url, settings,
                                                nullptr, nullptr));
  ASSERT_TRUE(client->WaitFor("loading:0"));

  std::future<Json::Value> future =
      std::async(std::launch::async, Exchange, path, std::string("{\"cmd\":\"windows\"}"));
  // As in Send, the loop has to run here for the server to answer the other thread.
  browser_test::WaitUntil(
      [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  const Json::Value answer = future.get();
  ASSERT_TRUE(answer["ok"].asBool());
  bool saw_browser = false;
  bool saw_empty = false;
  for (const Json::Value& entry : answer["windows"]) {
    // Entries are matched by window number and others are passed over, so further windows in the
    // process do no harm. The two flags catch a window that is missing from the list.
    if (entry["id"].asInt64() == window->windowNumber()) {
      saw_browser = true;
      EXPECT_EQ(entry["browser"].asInt(), client->id());
      EXPECT_EQ(entry["url"].asString(), client->browser_->GetMainFrame()->GetURL().ToString());
    } else if (entry["id"].asInt64() == empty->windowNumber()) {
      saw_empty = true;
      EXPECT_TRUE(entry["browser"].isNull());
    }
  }
  EXPECT_TRUE(saw_browser);
  EXPECT_TRUE(saw_empty);

  // The browser lives in the window's view, so it is closed before the window is released.
  EXPECT_TRUE(client->CloseAndWait());
  platform::ControlServer::Stop();
  window->release();
  empty->release();
}

}  // namespace
