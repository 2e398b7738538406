// The local server page's queries, and the server itself over real sockets:
// its pages, its request dump, its refusals and its WebSocket echo.
#include <set>
#include <string>

#include "HandlerTestEnvironment.h"
#include "PageFakes.h"
#include "Poco/Net/HTTPClientSession.h"
#include "Poco/Net/HTTPRequest.h"
#include "Poco/Net/HTTPResponse.h"
#include "Poco/Net/NetException.h"
#include "Poco/Net/ServerSocket.h"
#include "Poco/Net/StreamSocket.h"
#include "Poco/Net/WebSocket.h"
#include "Poco/StreamCopier.h"
#include "gtest/gtest.h"
#include "server_test.h"

namespace {

using pages_test::FakeFrame;
using pages_test::RecordingCallback;

// A port no one listens on now.
int FreePort() {
  // Port 0 makes the system choose an unused port. The socket closes on return, which gives the
  // number back for the server under test.
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  return socket.address().port();
}

// Holds the page's one query handler and asks it questions as a page would. The test framework
// builds a new fixture for each test, so each test has its own handler, which the unique_ptr
// deletes at the end.
class ServerTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::set<CefMessageRouterBrowserSide::Handler*> handlers;
    client::server_test::CreateMessageHandlers(handlers);
    // Must hold before the next line, which dereferences begin() and would be undefined on an
    // empty set.
    ASSERT_EQ(1u, handlers.size());
    handler_.reset(*handlers.begin());
  }

  // The answer once it came: "success: ..." or "failure: code text".
  std::string Ask(const std::string& request, const std::string& page = "http://tests/server") {
    CefRefPtr<RecordingCallback> callback = new RecordingCallback();
    // A false return means the handler did not take the query, so no answer is waited for.
    if (!handler_->OnQuery(nullptr, new FakeFrame(page), 1, request, false, callback.get()))
      return "declined";
    // The answer may come after OnQuery has returned, so tasks are pumped until it does or the
    // limit runs out.
    handler_test::PumpUntil([&] { return callback->answers > 0; }, 10000);
    // The count is looked at first: without an answer the failure text is empty too, and the
    // result would read as a success.
    return callback->answers == 0 ? "no answer"
           : callback->failure.empty() ? "success: " + callback->success
                                       : "failure: " + callback->failure;
  }

  std::unique_ptr<CefMessageRouterBrowserSide::Handler> handler_;
};

// What the server answers a request line sent as it is.
std::string RawGet(int port, const std::string& target) {
  Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", port));
  // The target goes out byte for byte, with no client class in between that might resolve dots or
  // escapes. Under HTTP/1.0 without keep-alive the server closes the connection after its answer,
  // and that makes receiveBytes return 0 and ends the loop below.
  const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  socket.sendBytes(request.data(), static_cast<int>(request.size()));
  std::string answer;
  char buffer[4096];
  int read;
  while ((read = socket.receiveBytes(buffer, sizeof(buffer))) > 0) answer.append(buffer, read);
  return answer;
}

TEST_F(ServerTestTest, MalformedAndOutOfRangeRequestsAreAnsweredAtOnce) {
  struct Case {
    const char* request;
    const char* answer;
  };
  // None of these starts a server. A port of the wrong type, such as "8080" or 8080.5, is reported
  // as a bad key, while the whole numbers 7999 and 65536 get the range message. A stopped server
  // still reports port 8099.
  const Case cases[] = {
      {R"({"action":"query"})", R"(success: {"port":8099,"result":"success","status":"stopped"})"},
      {R"({"action":"start","port":7999})", "failure: 1 Invalid port number specified"},
      {R"({"action":"start","port":65536})", "failure: 1 Invalid port number specified"},
      {R"({"action":"start","port":"8080"})",
       "failure: 1 Missing or incorrectly formatted message key: port"},
      {R"({"action":"start","port":8080.5})",
       "failure: 1 Missing or incorrectly formatted message key: port"},
      {R"({"action":"start"})", "failure: 1 Missing or incorrectly formatted message key: port"},
      {R"({"port":8080})", "failure: 1 Missing or incorrectly formatted message key: action"},
      {R"({"action":"stop"})", "failure: 1 Server is not currently running"},
      {R"({"action":"jump"})", "failure: 1 Unrecognized action: jump"},
      {"plain text", "failure: 1 Incorrect message format"},
      {"[1,2]", "failure: 1 Incorrect message format"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, Ask(c.request)) << c.request;
  // The page's address decides before the request does: the same valid query is declined from
  // another path and from another host.
  EXPECT_EQ("declined", Ask(R"({"action":"query"})", "http://tests/other"));
  EXPECT_EQ("declined", Ask(R"({"action":"query"})", "http://example.com/server"));
}

// Follows one server through its whole life; the steps build on each other, so their order
// matters.
TEST_F(ServerTestTest, ServesPagesEchoesAndFreesItsPortWhenStopped) {
  const int port = FreePort();
  const std::string start = R"({"action":"start","port":)" + std::to_string(port) + "}";
  ASSERT_EQ(R"(success: {"result":"success"})", Ask(start));
  EXPECT_EQ("failure: 1 Server is currently running", Ask(start));
  // While running, the answer carries the port given at the start, not the 8099 of a stopped
  // server.
  EXPECT_EQ(R"(success: {"port":)" + std::to_string(port) +
                R"(,"result":"success","status":"running"})",
            Ask(R"({"action":"query"})"));

  struct Case {
    const char* target;
    const char* status_line;
    // Text the answer must contain. An empty string is found in every answer, so for those cases
    // the status line alone counts.
    const char* holds;
  };
  // The refused targets try to leave the served folder with plain dots, with escaped dots and
  // slashes in either letter case, and from inside a subfolder. "/sub/../websocket.html" shows
  // that dots which stay inside the folder still work.
  const Case cases[] = {
      {"/", "HTTP/1.0 200", "<title>WebSocket Test</title>"},
      {"/websocket", "HTTP/1.0 200", "<title>WebSocket Test</title>"},
      {"/sub/../websocket.html", "HTTP/1.0 200", "Content-Type: text/html"},
      {"/request.html", "HTTP/1.0 200", "URL: http://127.0.0.1:"},
      {"/missing.html", "HTTP/1.0 404", ""},
      {"/../ProductConfig.xml", "HTTP/1.0 404", ""},
      {"/%2e%2e%2fProductConfig.xml", "HTTP/1.0 404", ""},
      {"/%2E%2E/Resources/ProductConfig.xml", "HTTP/1.0 404", ""},
      {"/ProductConfig.xml", "HTTP/1.0 404", ""},
      {"/en.lproj/..%2FProductConfig.xml", "HTTP/1.0 404", ""},
  };
  for (const Case& c : cases) {
    const std::string answer = RawGet(port, c.target);
    // Position 0 means the answer begins with the status line, rather than merely containing it.
    EXPECT_EQ(0u, answer.find(c.status_line)) << c.target << "\n" << answer;
    EXPECT_NE(std::string::npos, answer.find(c.holds)) << c.target << "\n" << answer;
    // Checked for every target, so settings sent along with an expected status would fail too.
    EXPECT_EQ(std::string::npos, answer.find("<Config")) << c.target;
  }

  Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
  Poco::Net::HTTPRequest upgrade(Poco::Net::HTTPRequest::HTTP_GET, "/",
                                 Poco::Net::HTTPMessage::HTTP_1_1);
  Poco::Net::HTTPResponse upgraded;
  // The constructor performs the upgrade handshake and throws if the server refuses it, which
  // fails the test here.
  Poco::Net::WebSocket socket(session, upgrade, upgraded);
  // Ten seconds; a missing echo then throws instead of blocking the test for good.
  socket.setReceiveTimeout(Poco::Timespan(10, 0));
  socket.sendFrame("abc", 3);
  char buffer[64];
  int flags = 0;
  const int size = socket.receiveFrame(buffer, sizeof(buffer), flags);
  // The echo comes back reversed, so "cba" cannot be the sent bytes simply returned. A size of
  // zero or less is read as an empty string, which fails the comparison instead of building a
  // string from a bad length.
  EXPECT_EQ("cba", std::string(buffer, size > 0 ? size : 0));
  socket.close();

  EXPECT_EQ(R"(success: {"result":"success"})", Ask(R"({"action":"stop"})"));
  EXPECT_EQ(R"(success: {"port":8099,"result":"success","status":"stopped"})",
            Ask(R"({"action":"query"})"));
  // No one listens on the port any more, and it can be taken again.
  EXPECT_THROW(Poco::Net::StreamSocket(Poco::Net::SocketAddress("127.0.0.1", port)),
               Poco::Net::ConnectionRefusedException);
  // Created unbound, so that the bind below can ask for address reuse. Connections closed a moment
  // ago may linger in the system and would otherwise block the port.
  Poco::Net::ServerSocket again;
  EXPECT_NO_THROW({
    again.bind(Poco::Net::SocketAddress("127.0.0.1", port), true, false);
    again.listen();
  });
}

TEST_F(ServerTestTest, StartOnATakenPortFails) {
  // Bound and listening until the test ends, so the port stays occupied while the handler tries to
  // start on it.
  Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("127.0.0.1", 0));
  const std::string start =
      R"({"action":"start","port":)" + std::to_string(taken.address().port()) + "}";
  // A start that fails is a successful query whose JSON says "failure", unlike the refusals above,
  // which fail the query itself. The state afterwards must be "stopped", with the usual 8099.
  EXPECT_EQ(R"(success: {"message":"Server failed to start.","result":"failure"})", Ask(start));
  EXPECT_EQ(R"(success: {"port":8099,"result":"success","status":"stopped"})",
            Ask(R"({"action":"query"})"));
}

}  // namespace
