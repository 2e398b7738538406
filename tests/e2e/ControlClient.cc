/*
 * Carries JSON requests over a Unix socket, one line each way. Ask and Eval go through Send, which
 * blocks until a whole line has come or the socket ends. Bytes read past that line stay in buffer_
 * for the next call. Connect has to succeed first, since fd_ is -1 until then.
 */
#include "ControlClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace e2e {

ControlClient::~ControlClient() {
  if (fd_ >= 0) close(fd_);
}

bool ControlClient::Connect(const std::string& path, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing zero: in a sun_path of 108 bytes the longest that fits has
  // 107.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  while (std::chrono::steady_clock::now() < deadline) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
      return true;
    if (fd_ >= 0) close(fd_);
    // Each try takes a new socket; -1 keeps the destructor from closing the old descriptor again.
    fd_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool ControlClient::Send(const Json::Value& request, Json::Value* answer) {
  // FastWriter ends its text with a newline, which is what marks the end of the request.
  const std::string line = Json::FastWriter().write(request);
  if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  for (;;) {
    const std::size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      const std::string reply = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return Json::Reader().parse(reply, *answer);
    }
    char chunk[4096];
    const ssize_t count = read(fd_, chunk, sizeof(chunk));
    // Zero means that the other side closed the connection, a negative count that the read failed.
    if (count <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(count));
  }
}

Json::Value ControlClient::Ask(const Json::Value& request) {
  Json::Value answer;
  if (!Send(request, &answer)) answer["ok"] = false;
  return answer;
}

Json::Value ControlClient::Eval(int browser, const std::string& script) {
  Json::Value request;
  request["cmd"] = "eval";
  request["browser"] = browser;
  request["script"] = script;
  const Json::Value answer = Ask(request);
  return answer["ok"].asBool() ? answer["result"] : Json::Value();
}

}  // namespace e2e
