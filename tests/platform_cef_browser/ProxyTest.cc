// Page requests for http addresses pass the framework's proxy: the client's
// resource hooks (on the IO thread) and scheme handler factories serve
// them, response filters see their bodies, and what nobody claims reaches
// the network whole, without the framework's own header.
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "TestHttpServer.h"
#include "gtest/gtest.h"
#include "include/cef_scheme.h"
#include "include/cef_task.h"
#include "testing/BrowserTestHooks.h"

namespace {

// Marks requests for the proxy. It must not reach a server, and a request that brings a false
// value is refused.
constexpr char kTagHeader[] = "X-Vantir-Request-Tag";
constexpr char kFind[] = "REPLACE_THIS_STRING";
constexpr char kReplace[] = "done";

// A result is JSON text, so a string comes with its quotes. The two failure texts begin with '<'
// and therefore can't be taken for an expected string result.
std::string Eval(int browser, const std::string& script) {
  const cef_testing::EvalResult result = cef_testing::Evaluate(browser, script);
  if (!result.answered) return "<no answer>";
  return result.ok ? result.text : "<exception> " + result.text;
}

// Serves a fixed page once its headers are asked for.
class PageHandler : public CefResourceHandler {
 public:
  explicit PageHandler(std::string body) : body_(std::move(body)) {}
  // Continue is called before this returns true: the headers are ready at once. The thread is
  // noted for the test to check.
  bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
    on_io_ = CefCurrentlyOn(TID_IO);
    callback->Continue();
    return true;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& length, CefString&) override {
    response->SetStatus(200);
    response->SetMimeType("text/html");
    // The exact size of the body is announced, so it has to match what ReadResponse hands out in
    // total.
    length = static_cast<int64>(body_.size());
  }
  bool ReadResponse(void* out, int size, int& read, CefRefPtr<CefCallback>) override {
    // offset_ never passes the size, so the unsigned difference can't wrap. A body of 43 bytes
    // fits one large buffer; the next call then reads 0 and returns false, which ends the
    // response.
    read = static_cast<int>(std::min(body_.size() - offset_, static_cast<size_t>(size)));
    std::memcpy(out, body_.data() + offset_, static_cast<size_t>(read));
    offset_ += static_cast<size_t>(read);
    return read > 0;
  }
  void Cancel() override {}
  bool on_io_ = false;

 private:
  const std::string body_;
  size_t offset_ = 0;
  IMPLEMENT_REFCOUNTING(PageHandler);
};

// Replaces every kFind by kReplace, carrying a partial match over pieces;
// records the sizes it was called with.
class ReplaceFilter : public CefResponseFilter {
 public:
  bool InitFilter() override { return true; }
  FilterStatus Filter(void* in, size_t in_size, size_t& in_read, void* out, size_t out_size,
                      size_t& written) override {
    // Once a call came on another thread the flag stays false.
    calls_on_io_ = calls_on_io_ && CefCurrentlyOn(TID_IO);
    inputs_.push_back(in_size);
    // All input is taken in each call. What does not fit the output waits in pending_, so nothing
    // has to be offered again.
    in_read = in_size;
    const char* bytes = static_cast<const char*>(in);
    for (size_t i = 0; i < in_size; ++i) {
      // match_ counts how many characters of kFind have matched so far and is kept between calls.
      // If a piece ends in "REPL", it stays at 4 and those characters are withheld until the next
      // piece decides.
      if (bytes[i] == kFind[match_]) {
        if (++match_ == std::strlen(kFind)) {
          pending_ += kReplace;
          match_ = 0;
        }
        continue;
      }
      // The match broke off, so the characters withheld for it are given out first: "REX" puts
      // "RE" and then "X" into pending_.
      pending_.append(kFind, match_);
      match_ = 0;
      pending_ += bytes[i];
    }
    // No more than the output buffer holds. The rest stays at the front of pending_ for the next
    // call.
    written = std::min(out_size, pending_.size());
    std::memcpy(out, pending_.data(), written);
    pending_.erase(0, written);
    // While output or a partial match is held back, the filter asks for another call. It is done
    // only when both are empty.
    return pending_.empty() && match_ == 0 ? RESPONSE_FILTER_DONE : RESPONSE_FILTER_NEED_MORE_DATA;
  }
  // The input size of every call, with 0 for a call without input.
  std::vector<size_t> inputs_;
  bool calls_on_io_ = true;

 private:
  size_t match_ = 0;
  std::string pending_;
  IMPLEMENT_REFCOUNTING(ReplaceFilter);
};

// A client whose hooks serve "http://tests/page.html", filter "/big" and
// record what they were asked.
class ProxyClient : public TestClient {
 public:
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefRequestCallback> callback) override {
    // The hooks run on the IO thread while the test reads the members on its own, so both sides
    // take lock_.
    std::lock_guard<std::mutex> guard(lock_);
    const std::string url = request->GetURL().ToString();
    seen_.push_back(url);
    // Stays false after one call on a wrong thread, without a browser or frame, or for another
    // browser's id.
    hooks_on_io_ = hooks_on_io_ && CefCurrentlyOn(TID_IO) && browser && frame &&
                   browser->GetIdentifier() == id();
    if (url.find("/cancelled") != std::string::npos) return RV_CANCEL;
    if (url.find("/later") != std::string::npos) {
      // The lambda holds its own reference to the callback. Continue may run even before this
      // method has returned RV_CONTINUE_ASYNC, so the caller has to cope with either order.
      std::thread([callback] { callback->Continue(true); }).detach();
      return RV_CONTINUE_ASYNC;
    }
    CefRequest::HeaderMap headers;
    request->GetHeaderMap(headers);
    headers.emplace("X-Added-By-Client", "yes");
    // GetHeaderMap fills a local map, so the addition only counts once it is set on the request.
    // Cancelled and delayed requests have returned before this and don't get the header.
    request->SetHeaderMap(headers);
    return RV_CONTINUE;
  }
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                   CefRefPtr<CefRequest> request) override {
    // Null leaves the request to the scheme handler factories or the network.
    if (request->GetURL().ToString() != "http://tests/page.html") return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    // page_ keeps a reference, so the test can still read on_io_ after the request has ended.
    page_ = new PageHandler("<title>served</title><p>from the client</p>");
    return page_.get();
  }
  CefRefPtr<CefResponseFilter> GetResourceResponseFilter(CefRefPtr<CefBrowser>,
                                                         CefRefPtr<CefFrame>,
                                                         CefRefPtr<CefRequest> request,
                                                         CefRefPtr<CefResponse>) override {
    if (request->GetURL().ToString().find("/big") == std::string::npos) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    // Each request for "/big" gets a filter with its own state. filter_ keeps the newest.
    filter_ = new ReplaceFilter();
    return filter_.get();
  }

  // Guards the members below, which the hooks write on the IO thread.
  std::mutex lock_;
  std::vector<std::string> seen_;
  bool hooks_on_io_ = true;
  CefRefPtr<PageHandler> page_;
  CefRefPtr<ReplaceFilter> filter_;
};

// Opens a browser with a ProxyClient and waits for its loading to end. Null means that it could
// not be created or did not finish; a load that failed or was cancelled still gives a client, and
// the caller has to look at its events.
CefRefPtr<ProxyClient> Open(const std::string& url) {
  CefRefPtr<ProxyClient> client = new ProxyClient();
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  if (!CefBrowserHost::CreateBrowserSync(window_info, client.get(), url, settings, nullptr,
                                         nullptr) ||
      !client->WaitFor("loading:0")) {
    return nullptr;
  }
  return client;
}

// Runs `script`, which sets window.done, and waits for it.
std::string EvalWhenDone(int browser, const std::string& script) {
  // done is reset in the same script that starts the work, so a value left from an earlier call
  // can't be taken for the new one.
  Eval(browser, "window.done = undefined; " + script);
  std::string result;
  browser_test::WaitUntil([&] {
    // The script returns at once while its promises are still running, hence the polling. If time
    // runs out, the result is still "pending" in quotes, and the caller's comparison fails.
    result = Eval(browser, "window.done === undefined ? 'pending' : window.done");
    return result != "\"pending\"";
  });
  return result;
}

const std::string* FindHeader(const TestHttpServer::Request& request, const std::string& name) {
  for (const auto& header : request.headers) {
    // Header names are compared without regard to case. The first match wins, and the pointer is
    // valid only as long as the request it came from.
    if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return &header.second;
  }
  return nullptr;
}

TEST(ProxyTest, TheClientsResourceHandlerServesATestAddressOnTheIoThread) {
  CefRefPtr<ProxyClient> client = Open("http://tests/page.html");
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->Has("end:main:200"));
  EXPECT_EQ(Eval(client->id(), "document.title"), "\"served\"");
  // The page keeps the requested address although its content came from the client and not from a
  // host of that name.
  EXPECT_EQ(Eval(client->id(), "location.href"), "\"http://tests/page.html\"");
  {
    // page_ was set on the IO thread under this lock.
    std::lock_guard<std::mutex> guard(client->lock_);
    ASSERT_TRUE(client->page_);
    EXPECT_TRUE(client->page_->on_io_);
    EXPECT_TRUE(client->hooks_on_io_);
  }
  EXPECT_TRUE(client->CloseAndWait());
}

class RecordingFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       const CefString& scheme,
                                       CefRefPtr<CefRequest>) override {
    // The title carries the scheme passed in, so the page shows which factory call made it.
    return new PageHandler("<title>" + scheme.ToString() + " factory</title>");
  }
  IMPLEMENT_REFCOUNTING(RecordingFactory);
};

TEST(ProxyTest, SchemeHandlerFactoriesServeTheirDomainOnly) {
  // The factory is registered for the whole process and not for one browser. The test clears it
  // further down, and later tests depend on that.
  ASSERT_TRUE(CefRegisterSchemeHandlerFactory("http", "factory-host", new RecordingFactory()));
  CefRefPtr<TestClient> served = TestClient::OpenAndLoad("http://factory-host/any/page");
  ASSERT_TRUE(served);
  EXPECT_EQ(Eval(served->id(), "document.title"), "\"http factory\"");
  EXPECT_TRUE(served->CloseAndWait());
  // Another host of the scheme goes to the network, which has no such host.
  CefRefPtr<TestClient> other = TestClient::OpenAndLoad("http://other-host.invalid/");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->Has("error:main:" + std::to_string(ERR_NAME_NOT_RESOLVED)));
  EXPECT_TRUE(other->CloseAndWait());
  EXPECT_TRUE(CefClearSchemeHandlerFactories());
  CefRefPtr<TestClient> cleared = TestClient::OpenAndLoad("http://factory-host/any/page");
  ASSERT_TRUE(cleared);
  // The same address as in the first load. Without the factory no document may come back with 200.
  EXPECT_FALSE(cleared->Has("end:main:200"));
  EXPECT_TRUE(cleared->CloseAndWait());
}

// A body of several megabytes with the find text at many places, across
// the proxy's pieces of 64 KiB too.
std::string BigBody(std::string* expected) {
  std::string body;
  int line = 0;
  while (body.size() < 5 * 1024 * 1024) {
    std::string piece = "line " + std::to_string(line++) + " ";
    // Lands across a piece boundary now and then.
    if (line % 97 == 0) piece += kFind;
    body += piece;
  }
  // The text starts 7 bytes before 64 KiB: "REPLACE" ends the first piece and "_THIS_STRING"
  // starts the second. A filter that looked at each piece alone would miss it.
  body.insert(65536 - 7, kFind);
  *expected = body;
  size_t at = 0;
  while ((at = expected->find(kFind, at)) != std::string::npos) {
    expected->replace(at, std::strlen(kFind), kReplace);
    // Going on behind the replacement means that the new text is not searched again.
    at += std::strlen(kReplace);
  }
  return body;
}

// A digest the page and the test compute alike.
uint32_t Digest(const std::string& text) {
  uint32_t hash = 2166136261u;
  // The unsigned char keeps bytes above 127 positive, and the product wraps at 32 bits. Math.imul
  // and >>> 0 in the script do the same.
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

// charCodeAt gives UTF-16 units, which equal the bytes only for ASCII text such as the big body.
// Without >>> 0 the page could print a negative number where the test prints an unsigned one.
constexpr char kDigestScript[] =
    "function digest(t) { var h = 2166136261; for (var i = 0; i < t.length; ++i)"
    " { h = Math.imul(h ^ t.charCodeAt(i), 16777619) >>> 0; } return h; }";

TEST(ProxyTest, AFilterSeesAMultiMegabyteBodyInPiecesAndEveryByteArrives) {
  TestHttpServer server;
  std::string expected;
  TestHttpServer::Response big;
  // Also fills `expected` with the body as it should look after the filter.
  big.body = BigBody(&expected);
  server.Route("/big", big);
  TestHttpServer::Response page;
  page.body = std::string("<script>") + kDigestScript + "</script>";
  server.Route("/page", page);
  CefRefPtr<ProxyClient> client = Open(server.Url("/page"));
  ASSERT_TRUE(client);
  // The page reports length and digest as one string, "length:digest". That compares several
  // megabytes without passing them through the script hook, and a failed fetch gives a readable
  // reason instead.
  const std::string result = EvalWhenDone(
      client->id(),
      "fetch('/big').then(r => r.text()).then(t => { window.done = t.length + ':' + digest(t); },"
      " e => { window.done = 'failed ' + e; });");
  EXPECT_EQ(result, "\"" + std::to_string(expected.size()) + ":" +
                        std::to_string(Digest(expected)) + "\"");
  std::lock_guard<std::mutex> guard(client->lock_);
  ASSERT_TRUE(client->filter_);
  const std::vector<size_t>& inputs = client->filter_->inputs_;
  // 5 MiB in pieces of at most 64 KiB takes 80 calls or more, so a body passed in a few large
  // blocks would be noticed here or in the next check.
  EXPECT_GT(inputs.size(), 10u);
  for (size_t size : inputs) EXPECT_LE(size, 64u * 1024u);
  // The last call has no input: the filter may give what it held back.
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(inputs.back(), 0u);
  EXPECT_TRUE(client->filter_->calls_on_io_);
}

TEST(ProxyTest, UnclaimedRequestsReachTheServerWholeWithoutTheTag) {
  TestHttpServer server;
  TestHttpServer::Response page;
  page.body = "<title>plain</title>";
  server.Route("/plain", page);
  TestHttpServer::Response echo;
  echo.body = "echo";
  server.Route("/echo", echo);
  CefRefPtr<ProxyClient> client = Open(server.Url("/plain"));
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->Has("end:main:200"));
  EXPECT_EQ(Eval(client->id(), "document.title"), "\"plain\"");
  // A page that names the framework's header gets nowhere with it.
  EXPECT_EQ(EvalWhenDone(client->id(),
                         std::string("fetch('/echo', {method: 'POST', body: 'posted body', "
                                     "headers: {'X-Page-Header': 'from the page', '") +
                             kTagHeader +
                             "': 'forged 1 1'}}).then(r => r.text()).then(t => { window.done = t; });"),
            "\"echo\"");
  const std::vector<TestHttpServer::Request> requests = server.Requests();
  // Only a lower limit: the engine may ask for more than the page and the fetch. The loop checks
  // every request that came in.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/plain");
  for (const TestHttpServer::Request& request : requests) {
    // The proxy takes the header off its own requests and off the one where the page named it.
    EXPECT_EQ(FindHeader(request, kTagHeader), nullptr) << request.path;
    // The client's hook added this one, so it shows that each request went through the hook.
    ASSERT_NE(FindHeader(request, "X-Added-By-Client"), nullptr) << request.path;
    EXPECT_NE(FindHeader(request, "User-Agent"), nullptr);
  }
  const TestHttpServer::Request& posted = requests.back();
  EXPECT_EQ(posted.path, "/echo");
  ASSERT_NE(FindHeader(posted, "X-Page-Header"), nullptr);
  EXPECT_EQ(*FindHeader(posted, "X-Page-Header"), "from the page");
  // "posted body" has 11 bytes.
  EXPECT_EQ(*FindHeader(posted, "Content-Length"), "11");
  EXPECT_TRUE(client->CloseAndWait());
}

TEST(ProxyTest, TheClientCancelsOrResumesARequestLater) {
  TestHttpServer server;
  TestHttpServer::Response page;
  page.body = "<title>resumed</title>";
  server.Route("/later", page);
  server.Route("/cancelled", page);
  // Open returns only once the load has ended, and that needs the Continue from the other thread.
  CefRefPtr<ProxyClient> resumed = Open(server.Url("/later"));
  ASSERT_TRUE(resumed);
  EXPECT_EQ(Eval(resumed->id(), "document.title"), "\"resumed\"");
  EXPECT_TRUE(resumed->CloseAndWait());
  CefRefPtr<ProxyClient> cancelled = Open(server.Url("/cancelled"));
  ASSERT_TRUE(cancelled);
  // A cancelled request ends as an aborted load: an error, no start of a document, and no request
  // at the server.
  EXPECT_TRUE(cancelled->Has("error:main:" + std::to_string(ERR_ABORTED)));
  EXPECT_FALSE(cancelled->Has("start:main"));
  EXPECT_TRUE(cancelled->CloseAndWait());
  for (const TestHttpServer::Request& request : server.Requests()) {
    EXPECT_NE(request.path, "/cancelled");
  }
}

// The main frame's LoadRequest goes out with the request's method, headers
// and body, once: a reload is the engine's own GET, and a page that names
// the load's header gets nothing from it.
TEST(ProxyTest, ALoadedRequestGoesOutWithItsMethodHeadersAndBodyOnce) {
  constexpr char kLoadHeader[] = "X-Vantir-Load-Request";
  TestHttpServer server;
  TestHttpServer::Response page;
  page.body = "<title>posted</title>";
  server.Route("/plain", page);
  server.Route("/form", page);
  // A page is loaded first, so that LoadRequest works on an existing main frame and its load can
  // be waited for as the next one.
  CefRefPtr<ProxyClient> client = Open(server.Url("/plain"));
  ASSERT_TRUE(client);

  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(server.Url("/form"));
  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  // "arg1=val1&arg2=val2" has 19 bytes, which is the Content-Length expected below, not the 99 set
  // by hand.
  element->SetToBytes(19, "arg1=val1&arg2=val2");
  CefRefPtr<CefPostData> post_data = CefPostData::Create();
  ASSERT_TRUE(post_data->AddElement(element));
  request->SetPostData(post_data);
  CefRequest::HeaderMap headers;
  headers.emplace("X-My-Header", "My Header Value");
  headers.emplace("Accept", "text/x-mine");
  // The proxy frames the body itself, and no header may end its line early.
  headers.emplace("Content-Length", "99");
  headers.emplace("Transfer-Encoding", "chunked");
  // Sent as it is, the line break in the value would start a second header. Neither X-Split nor
  // X-Injected may arrive.
  headers.emplace("X-Split", "a\r\nX-Injected: b");
  request->SetHeaderMap(headers);
  // No method was set: the request with post data reports POST by itself.
  EXPECT_EQ(request->GetMethod().ToString(), "POST");
  client->browser_->GetMainFrame()->LoadRequest(request);
  ASSERT_TRUE(client->WaitForNextLoad());
  EXPECT_EQ(Eval(client->id(), "document.title"), "\"posted\"");
  // The load asked for by LoadRequest is used up, so the reload must be a plain GET without its
  // headers and body.
  Eval(client->id(), "location.reload()");
  ASSERT_TRUE(client->WaitForNextLoad());
  // The page sends the load's header with a guessed value. It must not get the posted request's
  // method, body or headers by that.
  EvalWhenDone(client->id(), std::string("fetch('/form', {headers: {'") + kLoadHeader +
                                 "': 'guessed'}}).then(() => { window.done = 1; });");

  std::vector<TestHttpServer::Request> forms;
  for (const TestHttpServer::Request& seen : server.Requests()) {
    if (seen.path == "/form") forms.push_back(seen);
  }
  // The load, the reload and the fetch, in this order. The request for /plain was left out above.
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms[0].method, "POST");
  EXPECT_EQ(forms[0].body, "arg1=val1&arg2=val2");
  ASSERT_NE(FindHeader(forms[0], "X-My-Header"), nullptr);
  EXPECT_EQ(*FindHeader(forms[0], "X-My-Header"), "My Header Value");
  ASSERT_NE(FindHeader(forms[0], "Accept"), nullptr);
  EXPECT_EQ(*FindHeader(forms[0], "Accept"), "text/x-mine");
  EXPECT_NE(FindHeader(forms[0], "User-Agent"), nullptr);
  ASSERT_NE(FindHeader(forms[0], "Content-Length"), nullptr);
  EXPECT_EQ(*FindHeader(forms[0], "Content-Length"), "19");
  for (const char* dropped : {"Transfer-Encoding", "X-Split", "X-Injected"})
    EXPECT_EQ(FindHeader(forms[0], dropped), nullptr) << dropped;
  for (size_t i = 1; i < forms.size(); ++i) {
    EXPECT_EQ(forms[i].method, "GET") << i;
    EXPECT_EQ(forms[i].body, "") << i;
    EXPECT_EQ(FindHeader(forms[i], "X-My-Header"), nullptr) << i;
  }
  // The header that ties a load to its request stays between the engine and the proxy in all three
  // cases.
  for (const TestHttpServer::Request& seen : forms) EXPECT_EQ(FindHeader(seen, kLoadHeader), nullptr);
  EXPECT_TRUE(client->CloseAndWait());
}

// What reaches the proxy from outside the engine: untagged requests pass
// plainly, falsely tagged ones are refused, CONNECT tunnels bytes both ways.
TEST(ProxyTest, TheProxyRefusesFalseTagsAndTunnelsConnect) {
  const int port = cef_testing::ProxyPort();
  ASSERT_GT(port, 0);
  TestHttpServer server;
  TestHttpServer::Response page;
  page.body = "plain";
  server.Route("/direct", page);
  struct Case {
    const char* tag;
    int status;
  };
  // A null tag sends no header at all, while an empty one sends the header without a value, and
  // that counts as false too.
  const Case kCases[] = {{nullptr, 200}, {"0123 1 1", 403}, {"", 403}};
  for (const Case& test : kCases) {
    Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
    // The session is connected to the proxy, so the request line carries the whole address and not
    // just the path.
    Poco::Net::HTTPRequest request("GET", server.Url("/direct"), "HTTP/1.1");
    if (test.tag) request.set(kTagHeader, test.tag);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::string body;
    Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
    EXPECT_EQ(static_cast<int>(response.getStatus()), test.status) << (test.tag ? test.tag : "-");
  }
  // Only the untagged request got through. The two refused ones were answered by the proxy itself.
  EXPECT_EQ(server.Requests().size(), 1u);

  // Port 0 lets the system choose a free port. The socket listens before the thread starts, so the
  // tunnel's connection can't come too early.
  Poco::Net::ServerSocket echo(Poco::Net::SocketAddress("127.0.0.1", 0));
  // Takes one connection, sends back what a single read gives and ends. That is enough for the 10
  // bytes sent below.
  std::thread echo_thread([&echo] {
    Poco::Net::StreamSocket peer = echo.acceptConnection();
    char buffer[64];
    const int got = peer.receiveBytes(buffer, sizeof(buffer));
    if (got > 0) peer.sendBytes(buffer, got);
  });
  Poco::Net::StreamSocket tunnel(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)));
  const std::string connect = "CONNECT 127.0.0.1:" + std::to_string(echo.address().port()) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  tunnel.sendBytes(connect.data(), static_cast<int>(connect.size()));
  std::string answer;
  char buffer[256];
  // The answer may come in parts, so it is read up to the blank line that ends its headers. A
  // closed connection ends the loop too, and the next check then shows what did arrive.
  while (answer.find("\r\n\r\n") == std::string::npos) {
    const int got = tunnel.receiveBytes(buffer, sizeof(buffer));
    if (got <= 0) break;
    answer.append(buffer, static_cast<size_t>(got));
  }
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  // Three bytes that are no text and the 7 characters of " opaque" make 10. After the 200 the
  // proxy has to pass them on without reading them as HTTP.
  tunnel.sendBytes("\x16\x03\x01 opaque", 10);
  const int got = tunnel.receiveBytes(buffer, sizeof(buffer));
  // A failed read may give a negative count, which is cut to 0 before it becomes a size.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(got > 0 ? got : 0)), "\x16\x03\x01 opaque");
  // The thread uses `echo` by reference and has to be finished before that goes away. Destroying a
  // thread that was not joined would end the process.
  echo_thread.join();
}

}  // namespace
