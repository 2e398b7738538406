/*
 * Answers HTTP requests on a loopback port from a single background thread, one connection at a
 * time. Serve waits for a connection, Answer reads its request head, records path and cookies and
 * sends the same page whatever the path. The recorded list is the state shared with the test's
 * thread and is guarded by lock_; the stop flag is atomic.
 */
#include "RoomServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace bridge_test {

namespace {

const char kPage[] = "<html><head><title>Room</title></head><body>room</body></html>";

// The key starts with the line break before the header, so the name matches only at the start of a
// line, and in exactly this case. A missing header gives an empty string.
std::string HeaderValue(const std::string& head, const std::string& name) {
  const std::string key = "\r\n" + name + ":";
  const size_t start = head.find(key);
  if (start == std::string::npos) return std::string();
  size_t value = start + key.size();
  while (value < head.size() && head[value] == ' ') ++value;
  return head.substr(value, head.find("\r\n", value) - value);
}

}  // namespace

RoomServer::RoomServer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address;
  std::memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then tells which. The thread starts last,
  // when listener_ and port_ are set.
  address.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  listen(listener_, 16);
  socklen_t length = sizeof(address);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread(&RoomServer::Serve, this);
}

// The idle thread sees the flag within 50 ms; one waiting for a silent client may take up to 5
// seconds. The socket is closed only after the join, as the thread still polls it.
RoomServer::~RoomServer() {
  stopping_ = true;
  thread_.join();
  close(listener_);
}

std::vector<std::string> RoomServer::Requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

void RoomServer::Serve() {
  while (!stopping_) {
    pollfd waiting = {listener_, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0) continue;
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    Answer(connection);
    close(connection);
  }
}

void RoomServer::Answer(int connection) {
  std::string head;
  char buffer[4096];
  // A head can arrive in pieces, so reading goes on to the blank line. A client that stalls or
  // hangs up earlier is not recorded.
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd waiting = {connection, POLLIN, 0};
    if (poll(&waiting, 1, 5000) <= 0) return;
    const ssize_t got = read(connection, buffer, sizeof(buffer));
    if (got <= 0) return;
    head.append(buffer, got);
  }
  const size_t path_start = head.find(' ') + 1;
  const std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);
  {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(path + " " + HeaderValue(head, "Cookie"));
  }
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                            std::to_string(sizeof(kPage) - 1) + "\r\nConnection: close\r\n\r\n" +
                            kPage;
  const ssize_t sent = write(connection, reply.data(), reply.size());
  (void)sent;
}

}  // namespace bridge_test
