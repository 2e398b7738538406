// Links the control library and runs its main loop briefly: reports whether
// the socket named by PLATFORM_CONTROL_SOCKET was served, and whether the
// variable is still in the environment for programs started from here.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ControlServer.h"
#include "MainRunLoop.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string path = argv[1];
  auto& loop = platform::MainRunLoop::Get();
  // Posted after the library's own start, so it runs after it.
  loop.Post([&] {
    struct stat info;
    const bool socket = stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    std::printf("served=%d mode=%o running=%d env=%s\n", socket ? 1 : 0,
                socket ? static_cast<unsigned>(info.st_mode & 0777) : 0u,
                platform::ControlServer::IsRunning() ? 1 : 0,
                std::getenv("PLATFORM_CONTROL_SOCKET") ? "set" : "unset");
    std::fflush(stdout);
    std::exit(0);
  });
  loop.AddTimer(20, 0, [] { std::exit(3); });
  loop.Run();
  return 4;
}
