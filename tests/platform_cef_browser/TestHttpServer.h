// A small HTTP server on 127.0.0.1 for the loading tests: fixed responses by
// path, and a record of each request's Cookie header.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Poco {
namespace Net {
class HTTPServer;
}
}  // namespace Poco

class TestHttpServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  struct Request {
    std::string path;
    std::string cookie;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string method;
    std::string body;
  };

  TestHttpServer();
  ~TestHttpServer();

  // Unknown paths get 404 with a small page.
  void Route(const std::string& path, Response response);
  std::string Url(const std::string& path) const;
  std::vector<Request> Requests();

  // For the server's threads.
  Response Serve(const Request& request);

 private:
  std::unique_ptr<Poco::Net::HTTPServer> server_;
  int port_ = 0;
  std::mutex lock_;
  std::map<std::string, Response> routes_;
  std::vector<Request> requests_;
};
