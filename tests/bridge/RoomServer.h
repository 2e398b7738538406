// A room's HTTP server on 127.0.0.1: serves one small page for every GET and
// remembers the Cookie header of each request.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bridge_test {

class RoomServer {
 public:
  RoomServer();
  ~RoomServer();

  int port() const { return port_; }
  // "path cookies" per request, in order.
  std::vector<std::string> Requests();

 private:
  void Serve();
  void Answer(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace bridge_test
