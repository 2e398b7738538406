// Synchronous URL loading against a server on 127.0.0.1: bodies of any
// status, redirects, the default time-out, and the errors of loads that
// cannot be made.
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

#include <memory>
#include <string>

#include "Foundation/Foundation.h"
#include "Foundation/NSURLConnection.h"
#include "Foundation/NSURLRequest.h"
#include "Foundation/NSURLResponse.h"
#include "gtest/gtest.h"

namespace {

// "/missing" answers 404 with a body, "/hop/N" redirects to "/hop/N-1" down
// to "/hop/0", "/loop" redirects to itself; everything else gets its path.
class Handler : public Poco::Net::HTTPRequestHandler {
 public:
  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    const std::string uri = request.getURI();
    // "/hop/0" is left out so that the chain ends in a normal body.
    if (uri == "/loop" || (uri.rfind("/hop/", 0) == 0 && uri != "/hop/0")) {
      // The number starts after the five characters of "/hop/": "/hop/3" gives 3 and redirects to
      // "/hop/2".
      const std::string next =
          uri == "/loop" ? "/loop" : "/hop/" + std::to_string(std::stoi(uri.substr(5)) - 1);
      response.redirect(next, Poco::Net::HTTPResponse::HTTP_FOUND);
      return;
    }
    // Only the status changes here; the body is still sent, so a test can check that an error
    // status does not lose it.
    if (uri == "/missing") response.setStatus(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
    const std::string body = "body of " + uri;
    // Set before send(), which writes the headers.
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.send() << body;
  }
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    // The server takes ownership and deletes the handler after its request.
    return new Handler;
  }
};

class URLConnectionTest : public ::testing::Test {
 protected:
  URLConnectionTest() : pool_(new NSAutoreleasePool) {
    // Port 0 lets the system pick a free port, so runs side by side do not collide; the number is
    // read back for Url(). The server keeps its own handle on the same socket, so the local one
    // may go away.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    port_ = socket.address().port();
    server_.reset(new Poco::Net::HTTPServer(new Factory, socket, new Poco::Net::HTTPServerParams));
    server_->start();
  }
  ~URLConnectionTest() override {
    // Ends open connections as well, so one kept alive cannot outlast the test.
    server_->stopAll(true);
    pool_->release();
  }

  // Both results are cleared first, so what a test reads afterwards comes from this load and not
  // from an earlier one in the same test.
  NSData* Load(const std::string& url) {
    error_ = nullptr;
    response_ = nullptr;
    NSURL* address = NSURL::URLWithString(NSString::stringWithUTF8String(url.c_str()));
    return NSURLConnection::sendSynchronousRequest_returningResponse_error(
        NSURLRequest::requestWithURL(address), &response_, &error_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  NSAutoreleasePool* pool_;
  std::unique_ptr<Poco::Net::HTTPServer> server_;
  int port_ = 0;
  NSError* error_ = nullptr;
  NSURLResponse* response_ = nullptr;
};

TEST_F(URLConnectionTest, BodiesOfAnyStatusAndRedirectsFollowed) {
  NSData* data = Load(Url("/missing"));
  ASSERT_NE(nil, data);
  EXPECT_EQ("body of /missing", data->Bytes());
  // A 404 counts as a completed load: there is data, and the status is read from the response.
  EXPECT_EQ(404, static_cast<NSHTTPURLResponse*>(response_)->statusCode());

  data = Load(Url("/hop/3"));
  ASSERT_NE(nil, data);
  EXPECT_EQ("body of /hop/0", data->Bytes());
  // The response names the address that finally answered, after the hops 3, 2, 1 and 0, not the
  // one requested.
  EXPECT_EQ(Url("/hop/0"), response_->URL()->absoluteString()->stdString());

  // A redirect to itself has to be cut off by the loader, as the server would go on forever.
  EXPECT_EQ(nil, Load(Url("/loop")));
  ASSERT_NE(nil, error_);
  EXPECT_EQ(NSURLErrorHTTPTooManyRedirects, error_->code());
}

TEST_F(URLConnectionTest, LoadsThatCannotBeMadeGiveURLErrors) {
  // Binding and closing again yields a port that was free a moment ago, so the connection should
  // be refused.
  Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
  const int closed_port = closed.address().port();
  closed.close();
  // The last two addresses parse as URLs but are turned down for their scheme, each with its own
  // code: one is unsupported, the other a bad URL for this loader.
  struct Case {
    std::string url;
    NSInteger code;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port) + "/", NSURLErrorCannotConnectToHost},
      {"ftp://127.0.0.1/file", NSURLErrorUnsupportedURL},
      {"file:///etc/hostname", NSURLErrorBadURL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nil, Load(c.url)) << c.url;
    ASSERT_NE(nil, error_) << c.url;
    EXPECT_EQ(c.code, error_->code()) << c.url;
    EXPECT_EQ("NSURLErrorDomain", error_->domain()->stdString());
    // No response may be left when the load could not be made.
    EXPECT_EQ(nil, response_);
  }
  // Without a request and with null result pointers the call must return nil and not write through
  // them.
  EXPECT_EQ(nil, NSURLConnection::sendSynchronousRequest_returningResponse_error(nullptr, nullptr,
                                                                                  nullptr));
}

// Only builds a request and loads nothing, so it needs no server, just a pool of its own.
TEST(URLRequestTest, DefaultsAreTheProtocolCachePolicyAndSixtySeconds) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  NSURLRequest* request = NSURLRequest::requestWithURL(NSURL::URLWithString(
      NSString::stringWithUTF8String("http://127.0.0.1/")));
  EXPECT_EQ(NSURLRequestUseProtocolCachePolicy, request->cachePolicy());
  EXPECT_DOUBLE_EQ(60.0, request->timeoutInterval());
  pool->release();
}

}  // namespace
