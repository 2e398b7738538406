/*
 * Plays the update server on a loopback port, with Poco's threads handling the requests. The
 * factory makes a handler per request, and the handler asks UpdateServer::Answer for the body.
 * Answer serves stored pages at once; other targets are recorded and get the common reply after
 * the set delay and, while the server is held, after Release. One mutex guards the settings and
 * the records, and one condition variable signals new requests, release and shutdown.
 */
#include "UpdateServer.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

#include <chrono>

namespace bridge_test {

namespace {

class Handler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit Handler(UpdateServer* server) : server_(server) {}
  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    bool is_page = false;
    const std::string body = server_->Answer(request.getURI(), &is_page);
    response.setContentType(is_page ? "text/html; charset=utf-8" : "text/plain");
    // The length has to be set before send, which writes out the headers.
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.send() << body;
  }

 private:
  UpdateServer* server_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit Factory(UpdateServer* server) : server_(server) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    // Poco deletes the handler after the request; the server behind the pointer is not owned.
    return new Handler(server_);
  }

 private:
  UpdateServer* server_;
};

const char* const kTags[] = {"ver", "zipurl", "zipmd5", "newver", "newurl", "newmd5"};

// values follows the order of kTags, so a new tag needs an entry in both and a higher loop bound.
// An empty skip matches no tag and leaves the reply complete.
std::string Reply(const std::string& ver, const std::string& newver, const std::string& skip) {
  const std::string values[] = {ver,    "http://127.0.0.1/full.zip", "0123456789abcdef0123456789abcdef",
                                newver, "http://127.0.0.1/new.zip",  "fedcba9876543210fedcba9876543210"};
  std::string text = "<update>\n";
  for (int i = 0; i < 6; ++i) {
    if (skip == kTags[i]) continue;
    text += "<" + std::string(kTags[i]) + ">" + values[i] + "</" + kTags[i] + ">\n";
  }
  return text + "</update>\n";
}

}  // namespace

std::string UpdateReply::Complete(const std::string& ver, const std::string& newver) {
  return Reply(ver, newver, "");
}

std::string UpdateReply::Without(const std::string& name) { return Reply("1.5.0", "2.1.0", name); }

// Both ver tags are present but in the wrong order, and the rest of the reply has none, so a
// reader cannot find a proper pair further on.
std::string UpdateReply::ClosingTagFirst() {
  std::string text = Reply("1.5.0", "2.1.0", "ver");
  return "</ver>1.5.0<ver>" + text;
}

UpdateServer::UpdateServer() {
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  port_ = socket.address().port();
  Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
  // A delayed or held request keeps its thread inside Answer, so several threads are needed to
  // take in others meanwhile.
  params->setMaxThreads(8);
  server_.reset(new Poco::Net::HTTPServer(new Factory(this), socket, params));
  server_->start();
}

// The flag is set under the lock so that no waiting Answer can miss it, and the handlers are woken
// before the server is stopped; a held one would otherwise go on waiting for Release.
UpdateServer::~UpdateServer() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_->stopAll(true);
}

std::string UpdateServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void UpdateServer::SetReply(const std::string& body) {
  std::lock_guard<std::mutex> guard(lock_);
  reply_ = body;
}

void UpdateServer::SetDelayMs(int ms) {
  std::lock_guard<std::mutex> guard(lock_);
  delay_ms_ = ms;
}

void UpdateServer::Hold() {
  std::lock_guard<std::mutex> guard(lock_);
  held_ = true;
}

void UpdateServer::Release() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    held_ = false;
  }
  changed_.notify_all();
}

void UpdateServer::SetPage(const std::string& path, const std::string& html) {
  std::lock_guard<std::mutex> guard(lock_);
  pages_[path] = html;
}

std::vector<std::string> UpdateServer::Targets() {
  std::lock_guard<std::mutex> guard(lock_);
  return targets_;
}

// Counts all recorded targets since the start, not just new ones, and stored pages do not count.
// Gives false if the time runs out first.
bool UpdateServer::WaitForRequests(size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                           [&] { return targets_.size() >= count; });
}

// The target must equal a page's path exactly, query included. Both waits give up the lock, so a
// test can call Release or SetReply meanwhile; the reply is read only afterwards, so a text set
// while the request is held is the one sent.
std::string UpdateServer::Answer(const std::string& target, bool* is_page) {
  std::unique_lock<std::mutex> guard(lock_);
  auto page = pages_.find(target);
  if (page != pages_.end()) {
    *is_page = true;
    return page->second;
  }
  targets_.push_back(target);
  changed_.notify_all();
  changed_.wait_for(guard, std::chrono::milliseconds(delay_ms_), [&] { return stopping_; });
  changed_.wait(guard, [&] { return !held_ || stopping_; });
  return reply_;
}

// Binding to port 0 finds a free port, and closing the socket leaves nobody listening there. The
// number stays useful only as long as no other program takes it.
int UpdateServer::ClosedPort() {
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  const int port = socket.address().port();
  socket.close();
  return port;
}

}  // namespace bridge_test
