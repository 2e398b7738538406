// The URL request page's query against a real HTTP server on the loopback:
// bodies, errors, aborts and the texts that name no address.
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "HandlerTestEnvironment.h"
#include "PageFakes.h"
#include "TlsTestServer.h"
#include "Poco/Net/HTTPRequestHandler.h"
#include "Poco/Net/HTTPRequestHandlerFactory.h"
#include "Poco/Net/HTTPServer.h"
#include "Poco/Net/HTTPServerRequest.h"
#include "Poco/Net/HTTPServerResponse.h"
#include "Poco/Net/ServerSocket.h"
#include "gtest/gtest.h"
#include "urlrequest_test.h"

namespace {

using pages_test::FakeFrame;
using pages_test::RecordingCallback;

// Sends the page's URL request query to small servers in the same process and checks the text and
// the number of the answers. Replies makes one Reply for each request, and Reply chooses its
// behaviour by the path. The fixture starts the server on a free port; Send begins a query and
// returns at once, and Answer pumps until the callback is called, so a test can act while a
// request is still in flight. The TLS test brings its own servers and switches the trusted
// authority between requests.
class Reply : public Poco::Net::HTTPRequestHandler {
 public:
  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    const std::string path = request.getURI();
    // Keeps the request in flight long enough for a test to replace it or to delete the handler
    // before the reply comes.
    if (path == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (path == "/redirect") {
      // The target is answered with "body of /body", so that text in an answer proves the redirect
      // was followed.
      response.redirect("/body");
      return;
    }
    if (path == "/auth") {
      response.requireAuthentication("tests");
      // Tells the client that nothing follows the refusal, so it need not wait for a body.
      response.setContentLength(0);
      response.send();
      return;
    }
    const std::string body = path == "/empty" ? "" : "body of " + path;
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.send() << body;
  }
};

class Replies : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    // Poco's server deletes the handler once the request is done, so a shared object must not be
    // returned here.
    return new Reply();
  }
};

class UrlRequestTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::set<CefMessageRouterBrowserSide::Handler*> handlers;
    client::urlrequest_test::CreateMessageHandlers(handlers);
    ASSERT_EQ(1u, handlers.size());
    handler_.reset(*handlers.begin());
    // Port 0 lets the system choose. The socket is bound before its port is read into origin_, and
    // the same socket goes to the server, so the port is held the whole time.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    origin_ = "http://127.0.0.1:" + std::to_string(socket.address().port());
    server_.reset(new Poco::Net::HTTPServer(new Replies(), socket, new Poco::Net::HTTPServerParams()));
    server_->start();
  }
  void TearDown() override {
    // The handler goes first, so a request still open is dropped while its server exists;
    // stopAll(true) then cuts the remaining connections instead of waiting for them.
    handler_.reset();
    server_->stopAll(true);
  }

  CefRefPtr<RecordingCallback> Send(const std::string& request,
                                    const std::string& page = "http://tests/urlrequest") {
    CefRefPtr<RecordingCallback> callback = new RecordingCallback();
    // Remembers whether the handler accepted the latest query, for tests that expect a refusal;
    // each Send overwrites it.
    taken_ = handler_->OnQuery(nullptr, new FakeFrame(page), 1, request, false, callback.get());
    return callback;
  }
  static std::string Answer(CefRefPtr<RecordingCallback> callback) {
    handler_test::PumpUntil([&] { return callback->answers > 0; }, 20000);
    // A wait that runs out also reads as "success: ", because the failure text is still empty.
    // Tests that expect an empty body must therefore check the answer count as well.
    return callback->failure.empty() ? "success: " + callback->success : callback->failure;
  }

  std::unique_ptr<CefMessageRouterBrowserSide::Handler> handler_;
  std::unique_ptr<Poco::Net::HTTPServer> server_;
  std::string origin_;
  bool taken_ = false;
};

TEST_F(UrlRequestTestTest, AnswersWithTheBodyOrTheError) {
  struct Case {
    std::string request;
    std::string answer;
  };
  // An error is answered as its number and name. Port 1 stands for an address where nothing
  // listens, and the ftp address for a scheme that cannot be fetched.
  const Case cases[] = {
      {"URLRequestTest:" + origin_ + "/page", "success: body of /page"},
      {"URLRequestTest:" + origin_ + "/empty", "success: "},
      {"URLRequestTest:" + origin_ + "/redirect", "success: body of /body"},
      {"URLRequestTest:" + origin_ + "/auth", "-10 ERR_ACCESS_DENIED"},
      {"URLRequestTest:http://127.0.0.1:1/", "-102 ERR_CONNECTION_REFUSED"},
      {"URLRequestTest:ftp://127.0.0.1/", "-302 ERR_UNKNOWN_URL_SCHEME"},
      // No address at all, or only the separator.
      {"URLRequestTest", "-300 ERR_INVALID_URL"},
      {"URLRequestTest:", "-300 ERR_INVALID_URL"},
  };
  for (const Case& c : cases) {
    CefRefPtr<RecordingCallback> callback = Send(c.request);
    ASSERT_TRUE(taken_) << c.request;
    EXPECT_EQ(c.answer, Answer(callback)) << c.request;
    // Exactly one answer: a redirect or an error must not call the callback a second time, and the
    // "/empty" case must not pass on a wait that ran out.
    EXPECT_EQ(1, callback->answers) << c.request;
  }
}

std::string Renamed(const std::string& url) {
  const std::string address = "127.0.0.1";
  return url.substr(0, url.find(address)) + "localhost" + url.substr(url.find(address) + address.size());
}

// https over real TLS with certificates made here: only a server whose
// certificate a trusted authority issued for the address answers.
TEST_F(UrlRequestTestTest, HttpsAnswersOnlyWhenTheCertificateIsTrusted) {
  // A writable array, because mkdtemp replaces the X characters in place with the name it made.
  char pattern[] = "/tmp/vantir-urlrequest-tls-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string folder = pattern;
  // The authority comes first, since the trusted certificate is issued by it; the second
  // certificate has the same subject but is not, so only the issuer differs.
  ASSERT_TRUE(tls_test::MakeAuthority(folder));
  ASSERT_TRUE(tls_test::MakeCertificate(folder, "trusted", "/CN=127.0.0.1", true));
  ASSERT_TRUE(tls_test::MakeCertificate(folder, "self", "/CN=127.0.0.1", false));
  auto serve = [&](const std::string& name) {
    return std::unique_ptr<tls_test::TlsTestServer>(new tls_test::TlsTestServer(
        folder + "/" + name + ".pem", folder + "/" + name + ".key", "", false, "secret body"));
  };
  // Both servers stay up through all the cases, each on its own address.
  const auto trusted = serve("trusted");
  const auto self_signed = serve("self");
  struct Case {
    const char* authority;
    std::string url;
    std::string answer;
  };
  const std::string authority = folder + "/ca.pem";
  const Case cases[] = {
      {authority.c_str(), trusted->Url("/page"), "success: secret body"},
      {authority.c_str(), self_signed->Url("/page"), "-202 ERR_CERT_AUTHORITY_INVALID"},
      // Issued for the address, not for this name of it.
      {authority.c_str(), Renamed(trusted->Url("/page")), "-200 ERR_CERT_COMMON_NAME_INVALID"},
      // The system's store alone does not know the test authority.
      {nullptr, trusted->Url("/page"), "-202 ERR_CERT_AUTHORITY_INVALID"},
  };
  for (const Case& c : cases) {
    // Set or cleared before Send, so that each request sees its own case's authority. The last
    // case asks the server that answered in the first one, so its refusal shows that the trust
    // came from this variable alone.
    if (c.authority) {
      setenv("PLATFORM_TEST_TLS_AUTHORITY", c.authority, 1);
    } else {
      unsetenv("PLATFORM_TEST_TLS_AUTHORITY");
    }
    CefRefPtr<RecordingCallback> callback = Send("URLRequestTest:" + c.url);
    ASSERT_TRUE(taken_) << c.url;
    EXPECT_EQ(c.answer, Answer(callback)) << c.url << " " << (c.authority ? "trusted" : "-");
  }
  // The environment belongs to the whole process, so a value left behind would reach later tests.
  unsetenv("PLATFORM_TEST_TLS_AUTHORITY");
  ASSERT_EQ(0, system(("rm -rf '" + folder + "'").c_str()));
}

TEST_F(UrlRequestTestTest, DeclinesOtherPagesAndTexts) {
  // The first two rows have a valid request but the wrong host or path; the last two come from the
  // right page, with a name cut short or a different one.
  const struct {
    const char* page;
    const char* request;
  } cases[] = {
      {"http://example.com/urlrequest", "URLRequestTest:http://127.0.0.1/"},
      {"http://tests/window", "URLRequestTest:http://127.0.0.1/"},
      {"http://tests/urlrequest", "URLRequest"},
      {"http://tests/urlrequest", "Other"},
  };
  for (const auto& c : cases) {
    CefRefPtr<RecordingCallback> callback = Send(c.request, c.page);
    EXPECT_FALSE(taken_) << c.page << " " << c.request;
    // A handler that declines a query must leave its callback alone.
    EXPECT_EQ(0, callback->answers);
  }
}

TEST_F(UrlRequestTestTest, ANewRequestAbortsTheOneInFlight) {
  CefRefPtr<RecordingCallback> first = Send("URLRequestTest:" + origin_ + "/slow");
  CefRefPtr<RecordingCallback> second = Send("URLRequestTest:" + origin_ + "/second");
  // Checked without pumping: the first query must already be answered when the second Send
  // returns.
  EXPECT_EQ("-3 ERR_ABORTED", first->failure);
  EXPECT_EQ("success: body of /second", Answer(second));
  // The aborted request's late end reaches nobody.
  handler_test::PumpUntil([] { return false; }, 2000);
  EXPECT_EQ(1, first->answers);
  EXPECT_EQ(1, second->answers);
}

TEST_F(UrlRequestTestTest, ClosingTheHandlerAnswersTheWaitingQuery) {
  CefRefPtr<RecordingCallback> waiting = Send("URLRequestTest:" + origin_ + "/slow");
  // Deleting the handler must answer the open query before the destructor returns, as the next
  // line checks without pumping.
  handler_.reset();
  EXPECT_EQ("-3 ERR_ABORTED", waiting->failure);
  // The condition never holds, so this pumps for the whole limit and gives the late reply time to
  // arrive at a handler that is gone.
  handler_test::PumpUntil([] { return false; }, 2000);
  EXPECT_EQ(1, waiting->answers);
}

TEST(UrlRequestAddressTest, TakesEverythingAfterTheSeparator) {
  EXPECT_EQ("", client::urlrequest_test::GetRequestAddress("URLRequestTest"));
  EXPECT_EQ("", client::urlrequest_test::GetRequestAddress("URLRequestTest:"));
  // Any one character may separate the name from the address, here a space. The name has 14
  // characters, so the address starts at index 15.
  EXPECT_EQ("http://a/b?c", client::urlrequest_test::GetRequestAddress("URLRequestTest http://a/b?c"));
}

}  // namespace
