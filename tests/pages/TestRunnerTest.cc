// The test runner's address check, request dump and its provider.
#include <climits>
#include <functional>
#include <future>
#include <string>

#include "PageFakes.h"
#include "gtest/gtest.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "test_runner.h"

namespace {

using client::test_runner::DumpRequestContents;
using client::test_runner::GetDumpResponse;
using client::test_runner::IsTestURL;
using pages_test::FakeElement;
using pages_test::FakePostData;
using pages_test::FakeRequest;

// Calls the test runner's helpers with fake requests and tables of cases, and compares the exact
// text, headers or numbers that come back. ReadAll drains a reply stream into a string for such a
// comparison. The resource manager is driven on the browser's IO thread: OnIO posts the work there
// through RunAndSignal and blocks until it has run. OnIO must therefore not be called on the IO
// thread itself, where the wait would never end.
std::string ReadAll(CefRefPtr<CefStreamReader> stream) {
  std::string text;
  char buffer[256];
  size_t read;
  while ((read = stream->Read(buffer, 1, sizeof(buffer))) > 0) text.append(buffer, read);
  return text;
}

// Takes pointers to objects on OnIO's stack. They stay valid because OnIO does not return before
// the promise is set, which is why set_value comes last.
void RunAndSignal(const std::function<void()>* work, std::promise<void>* done) {
  (*work)();
  done->set_value();
}

void OnIO(const std::function<void()>& work) {
  std::promise<void> done;
  // If posting fails, the assertion returns from here; going on would wait for a signal that no
  // one sends.
  ASSERT_TRUE(CefPostTask(TID_IO, base::Bind(&RunAndSignal, &work, &done)));
  done.get_future().wait();
}

TEST(TestRunnerTest, TestAddressesAreThoseOnTheTestHosts) {
  struct Case {
    const char* url;
    const char* path;
    bool test;
  };
  // The host must match as a whole, in any letter case and with or without a port, while the path
  // is only a prefix: "/bindingX" passes for "/binding", but "testsx" does not pass for "tests".
  // An empty path accepts any address on a test host, even one without a path, but no text that is
  // not an address.
  const Case cases[] = {
      {"http://localhost/binding?x=1", "/binding", true},
      {"http://localhost:8099/binding", "/binding", true},
      {"http://tests/bindingX", "/binding", true},
      {"http://TESTS/binding", "/binding", true},
      {"http://tests/anything", "", true},
      {"http://tests", "", true},
      {"client://tests/handler.html", "", true},
      {"http://testsx/binding", "/binding", false},
      {"http://tests.example/binding", "/binding", false},
      {"http://tests/other", "/binding", false},
      {"http://example.com/binding", "/binding", false},
      {"not a url", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.test, IsTestURL(c.url, c.path)) << c.url;
}

TEST(TestRunnerTest, DumpListsAddressMethodHeadersAndBody) {
  CefRefPtr<FakeRequest> bare = new FakeRequest("http://tests/request", "GET");
  EXPECT_EQ("URL: http://tests/request\nMethod: GET", DumpRequestContents(bare));

  CefRefPtr<FakeRequest> posted = new FakeRequest("http://tests/request", "POST");
  // Put in with X-My-Header first, yet the expected dump lists Accept first, so the output must
  // not follow this order of insertion.
  posted->headers_.emplace("X-My-Header", "My Header Value");
  posted->headers_.emplace("Accept", "*/*");
  // One element of each kind: bytes are shown as text, zero bytes as "(empty)", a file by its path
  // alone, and an element of the empty type adds no line.
  posted->post_data_ = new FakePostData({new FakeElement(PDE_TYPE_BYTES, "arg1=val1&arg2=val2"),
                                         new FakeElement(PDE_TYPE_BYTES, ""),
                                         new FakeElement(PDE_TYPE_FILE, "/p"),
                                         new FakeElement(PDE_TYPE_EMPTY, "")});
  EXPECT_EQ(
      "URL: http://tests/request\nMethod: POST\nHeaders:\n\tAccept: */*\n\tX-My-Header: My "
      "Header Value\nPost Data:\n\tBytes: arg1=val1&arg2=val2\n\tBytes: (empty)\n\tFile: /p",
      DumpRequestContents(posted));

  // Post data without elements must look like no post data: the "Post Data:" heading is left out.
  CefRefPtr<FakeRequest> no_elements = new FakeRequest("u", "GET");
  no_elements->post_data_ = new FakePostData({});
  EXPECT_EQ("URL: u\nMethod: GET", DumpRequestContents(no_elements));
}

// Markup a page posted shows as text: the page builder escapes the dump.
TEST(TestRunnerTest, DumpPageShowsPostedMarkupAsText) {
  CefRefPtr<FakeRequest> request = new FakeRequest("http://tests/request", "POST");
  request->post_data_ =
      new FakePostData({new FakeElement(PDE_TYPE_BYTES, "<script>alert('x')</script>&")});
  CefResponse::HeaderMap headers;
  EXPECT_EQ(
      "<html><body bgcolor=\"white\"><pre>URL: http://tests/request\nMethod: POST\nPost "
      "Data:\n\tBytes: &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;</pre></body></html>",
      ReadAll(GetDumpResponse(request, headers)));
  // The request has no Origin header, so no access control headers are added.
  EXPECT_TRUE(headers.empty());
}

TEST(TestRunnerTest, OnlyTheTestOriginsGetAccessControlHeaders) {
  struct Case {
    const char* header;
    const char* origin;
    bool allowed;
  };
  // The header's name matches in any letter case. The origin must be http on a whole test host,
  // with digits only in the port, so "localhost.evil.example", "testsanything" and "80x" fail even
  // though each begins like an allowed one.
  const Case cases[] = {
      {"Origin", "http://tests", true},
      {"origin", "http://localhost:8080", true},
      {"ORIGIN", "http://tests/", true},
      {"Origin", "http://localhost.evil.example", false},
      {"Origin", "http://testsanything", false},
      {"Origin", "http://localhost:80x", false},
      {"Origin", "https://tests", false},
      {"Origin", "", false},
      {"Referer", "http://tests", false},
  };
  for (const Case& c : cases) {
    CefRefPtr<FakeRequest> request = new FakeRequest("http://tests/request", "GET");
    request->headers_.emplace(c.header, c.origin);
    CefResponse::HeaderMap headers;
    ASSERT_TRUE(GetDumpResponse(request, headers));
    if (!c.allowed) {
      EXPECT_TRUE(headers.empty()) << c.origin;
      // A refused origin leaves the map empty, so the lookups below would dereference end().
      continue;
    }
    ASSERT_EQ(2u, headers.size()) << c.origin;
    EXPECT_EQ(c.origin, headers.find("Access-Control-Allow-Origin")->second.ToString());
    EXPECT_EQ("My-Custom-Header", headers.find("Access-Control-Allow-Headers")->second.ToString());
  }
}

// The dump answers its exact address only; the folder behind it never
// serves the program's settings.
TEST(TestRunnerTest, ResourceManagerServesTheDumpBeforeTheFolder) {
  CefRefPtr<CefResourceManager> manager = new CefResourceManager();
  client::test_runner::SetupResourceManager(manager);
  // `claimed` says whether the manager returns a handler at all, `dump` whether that handler must
  // be the request dump.
  struct Case {
    const char* url;
    bool claimed;
    bool dump;
  };
  // The query in "/request?x=1" keeps the dump from matching, and no file has that name, so
  // nothing claims it. The settings file and the escaped path out of the folder are claimed, but
  // not as dumps.
  const Case cases[] = {
      {"http://tests/request", true, true},
      {"http://tests/request.html", true, true},
      {"http://tests/request?x=1", false, false},
      {"http://tests/ProductConfig.xml", true, false},
      {"http://tests/%2E%2E/MacOS/pages_tests", true, false},
      {"http://tests/missing", false, false},
  };
  // The lambda may refer to locals because OnIO waits for it. A failing ASSERT inside leaves only
  // the lambda, so the promise is still set and the test does not hang.
  OnIO([&] {
    for (const Case& c : cases) {
      CefRefPtr<FakeRequest> request = new FakeRequest(c.url, "GET");
      CefRefPtr<CefResourceHandler> handler = manager->GetResourceHandler(nullptr, nullptr, request);
      EXPECT_EQ(c.claimed, handler != nullptr) << c.url;
      scoped_refptr<CefResourceManager::Request> resolved = manager->Resolve(c.url, request);
      if (c.dump) {
        ASSERT_TRUE(resolved && resolved->handler()) << c.url;
        // The dump is built from the request, so no file path may be attached to it.
        EXPECT_TRUE(resolved->file_path().empty());
      }
    }
  });
}

// Covers how an answer is read: leading spaces and a plus sign are accepted, and reading stops at
// the first character that is no digit, so "20abc" gives 20 and "1.9" gives 1. A number too large
// becomes INT_MAX, which is positive and kept; one too far below zero is still negative and gives
// the default of 30.
TEST(TestRunnerTest, FrameRateAnswersFallBackToTheDefaultUnlessPositive) {
  const struct {
    const char* answer;
    int rate;
  } cases[] = {
      {"60", 60},   {" 15", 15},  {"20abc", 20}, {"+7", 7},  {"abc", 30},
      {"0", 30},    {"-5", 30},   {"", 30},      {"1.9", 1}, {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", 30},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.rate, client::test_runner::FrameRateOfAnswer(c.answer, 30)) << c.answer;
}

TEST(TestRunnerTest, UnknownCommandsAndNullBrowsersDoNothing) {
  // There is no result to compare: the test passes if each call returns without touching the null
  // browser.
  for (int id : {32699, 32718, 32700}) client::test_runner::RunTest(nullptr, id);
}

}  // namespace
