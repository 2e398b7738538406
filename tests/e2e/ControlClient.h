// One JSON line out, one JSON line back, over the program's control socket.
#pragma once

#include <json/json.h>

#include <string>

namespace e2e {

class ControlClient {
 public:
  ~ControlClient();
  // Retries until the program listens or the time runs out.
  bool Connect(const std::string& path, int timeout_ms = 30000);
  // False when the socket broke or the answer was not JSON.
  bool Send(const Json::Value& request, Json::Value* answer);
  // The answer, or {"ok": false} when none came.
  Json::Value Ask(const Json::Value& request);
  // What `script` evaluates to in `browser`'s main frame; null on an error.
  Json::Value Eval(int browser, const std::string& script);

 private:
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace e2e
