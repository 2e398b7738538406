// A program that links this library serves the control socket named by
// PLATFORM_CONTROL_SOCKET once its main loop first runs. The variable is
// taken out of the environment so that programs started from here do not
// try to serve the same path.
#include <cstdlib>
#include <string>

#include "ControlServer.h"
#include "MainRunLoop.h"

namespace {

[[maybe_unused]] const bool g_auto_start = [] {
  const char* path = std::getenv("PLATFORM_CONTROL_SOCKET");
  if (path == nullptr || *path == '\0') return false;
  const std::string socket_path = path;
  unsetenv("PLATFORM_CONTROL_SOCKET");
  platform::MainRunLoop::Get().Post([socket_path] { platform::ControlServer::Start(socket_path); });
  return true;
}();

}  // namespace
