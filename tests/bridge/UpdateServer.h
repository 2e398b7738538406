// A local update server on 127.0.0.1 (a free port): answers every GET with
// the reply set for it, after an optional delay or once released, and keeps
// the request targets. Pages set by path are served as HTML instead.
#pragma once

#include <condition_variable>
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

namespace bridge_test {

// The reply forms of the server, for tables of cases.
struct UpdateReply {
  static std::string Complete(const std::string& ver, const std::string& newver);
  // The complete reply without the tag `name`.
  static std::string Without(const std::string& name);
  // The complete reply with "</ver>" ahead of "<ver>".
  static std::string ClosingTagFirst();
};

class UpdateServer {
 public:
  UpdateServer();
  ~UpdateServer();

  int port() const { return port_; }
  std::string Url(const std::string& path) const;

  void SetReply(const std::string& body);
  void SetDelayMs(int ms);
  // Replies wait until Release (or the server's end).
  void Hold();
  void Release();
  void SetPage(const std::string& path, const std::string& html);

  std::vector<std::string> Targets();
  // Blocks until `count` requests have arrived; false after `timeout_ms`.
  bool WaitForRequests(size_t count, int timeout_ms);

  // A port on 127.0.0.1 that nothing listens on.
  static int ClosedPort();

  // The handler's side.
  std::string Answer(const std::string& target, bool* is_page);

 private:
  int port_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  std::string reply_;
  int delay_ms_ = 0;
  bool held_ = false;
  bool stopping_ = false;
  std::map<std::string, std::string> pages_;
  std::vector<std::string> targets_;
  std::unique_ptr<Poco::Net::HTTPServer> server_;
};

}  // namespace bridge_test
