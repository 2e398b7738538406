/*
 * Serves canned pages over loopback and remembers what was asked. For each request Factory makes a
 * Handler, which copies the request into a plain struct, gets the answer from Serve and writes it
 * out. Tests add routes and read the record while server threads call Serve, so all three go
 * through lock_.
 */
#include "TestHttpServer.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>

namespace {

class Handler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit Handler(TestHttpServer* server) : server_(server) {}

  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    TestHttpServer::Request seen;
    // The URI includes the query, so "/a?x=1" needs its own route and does not match "/a".
    seen.path = request.getURI();
    seen.cookie = request.get("Cookie", "");
    for (const auto& header : request) seen.headers.emplace_back(header.first, header.second);
    seen.method = request.getMethod();
    Poco::StreamCopier::copyToString(request.stream(), seen.body);
    const TestHttpServer::Response answer = server_->Serve(seen);
    response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(answer.status));
    response.setContentType("text/html");
    // Adding keeps earlier headers of the same name, so one route can send two Set-Cookie headers.
    for (const auto& header : answer.headers) response.add(header.first, header.second);
    // The length must be set before send(), which writes the headers out.
    response.setContentLength(static_cast<std::streamsize>(answer.body.size()));
    response.send() << answer.body;
  }

 private:
  TestHttpServer* server_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit Factory(TestHttpServer* server) : server_(server) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(
      const Poco::Net::HTTPServerRequest& /*request*/) override {
    // Poco owns the handler and deletes it after the request.
    return new Handler(server_);
  }

 private:
  TestHttpServer* server_;
};

}  // namespace

TestHttpServer::TestHttpServer() {
  // Port 0 lets the system pick a free port; the real number is read back from the bound socket
  // for Url.
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  port_ = socket.address().port();
  server_.reset(new Poco::Net::HTTPServer(new Factory(this), socket,
                                          new Poco::Net::HTTPServerParams()));
  server_->start();
}

// server_ is declared first and so destroyed last, after the lock and routes its threads use. It
// must therefore stop before the members go.
TestHttpServer::~TestHttpServer() { server_->stopAll(true); }

void TestHttpServer::Route(const std::string& path, Response response) {
  std::lock_guard<std::mutex> guard(lock_);
  routes_[path] = std::move(response);
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<TestHttpServer::Request> TestHttpServer::Requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

TestHttpServer::Response TestHttpServer::Serve(const Request& request) {
  std::lock_guard<std::mutex> guard(lock_);
  // Recorded before the lookup, so requests answered with 404 are in the list too.
  requests_.push_back(request);
  auto it = routes_.find(request.path);
  if (it != routes_.end()) return it->second;
  Response missing;
  missing.status = 404;
  missing.body = "<title>not found</title>";
  return missing;
}
