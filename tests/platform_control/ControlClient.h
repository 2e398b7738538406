// A blocking client of the control socket, for test threads.
#pragma once

#include <json/json.h>

#include <string>

namespace platform_test {

class ControlClient {
 public:
  ControlClient() = default;
  ~ControlClient();
  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;

  bool Connect(const std::string& path);
  bool SendRaw(const std::string& bytes);
  // The next answer line without its line end; "" on a time-out or end.
  std::string ReadLine(int timeout_ms = 20000);
  // Sends `request` (one line) and parses the answer; null on failure.
  Json::Value Ask(const std::string& request);
  void Close();

 private:
  int fd_ = -1;
  std::string pending_;
};

}  // namespace platform_test
