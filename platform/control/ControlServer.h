// The control socket: when PLATFORM_CONTROL_SOCKET names a path, a program
// that links this library listens there once its main loop runs (a Unix
// stream socket, mode 0600). Each line in is one JSON object with a "cmd";
// each answer is one JSON line, {"ok":true,...} or {"ok":false,"error":...},
// in the order of the requests of that connection. Requests are served on
// the main loop between tasks; several clients may be connected at once.
//
// Commands are registered by name from any stand-in:
//
//   platform::ControlServer::Register("windows", [](const Json::Value& request,
//                                                    platform::ControlReply reply) {
//     reply.Ok(...);
//   });
#pragma once

#include <json/json.h>

#include <functional>
#include <string>

#include "ControlReply.h"

namespace platform {

class ControlServer {
 public:
  using Handler = std::function<void(const Json::Value& request, ControlReply reply)>;

  // Longest request line, without its line end.
  static constexpr std::size_t kMaxLineBytes = 1 << 20;

  // Any thread. Adds or replaces the handler of `command`; handlers run on
  // the main thread.
  static void Register(const std::string& command, Handler handler);
  static void Unregister(const std::string& command);

  // Main thread. Listens at `path`: a stale socket there is replaced; any
  // other file, or a socket another program serves, is left alone and the
  // server does not start (false, with a log line).
  static bool Start(const std::string& path);
  // Main thread. Closes every connection and removes the socket.
  static void Stop();
  static bool IsRunning();

  // Main thread. Runs one request line as a connection would; for tests.
  static void HandleLine(const std::string& line, ControlReply reply);
};

}  // namespace platform
