// demo_room [--port N | N] [--root DIR]: serves the demo classroom on
// 127.0.0.1 (port 18080 by default; 0 picks a free one) until SIGINT or SIGTERM.
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RoomRequestHandler.h"

namespace {

struct Options {
  int port = 18080;
  std::string root = DEMO_ROOM_SITE_DIR;
};

// The length and digit checks come first, so atoi sees at most 99999 and cannot overflow. For
// 70000 the result is false but *port is already set, so a caller must give up on false.
bool ParsePort(const std::string& text, int* port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *port = std::atoi(text.c_str());
  return *port <= 65535;  // 0: any free port, printed at start
}

// An option left without its value falls through to ParsePort, which refuses it for its dashes, so
// a lone "--port" ends in the usage text. When an option is repeated, the last one counts.
bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      if (!ParsePort(argv[++i], &options->port)) return false;
    } else if (arg == "--root" && i + 1 < argc) {
      options->root = argv[++i];
    } else if (!ParsePort(arg, &options->port)) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: demo_room [--port N | N] [--root DIR]\n");
    return 2;
  }
  // Blocked before any server thread starts, so that only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(options.port)));
    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setKeepAlive(true);
    // The server takes ownership of the factory and deletes it.
    Poco::Net::HTTPServer server(new demo_room::RoomRequestHandlerFactory(options.root), socket,
                                 params);
    server.start();
    // Reads the port back from the socket, because options.port may be 0. The flush gets the line
    // out at once even when stdout is a pipe.
    std::printf("demo_room: serving %s on http://127.0.0.1:%d/\n", options.root.c_str(),
                static_cast<int>(socket.address().port()));
    std::fflush(stdout);
    int signal_number = 0;
    // The main thread only waits here; requests run on the server's own threads.
    sigwait(&stop_signals, &signal_number);
    // Also drops open client connections, which keep-alive may hold idle.
    server.stopAll(true);
  } catch (const Poco::Exception& error) {
    std::fprintf(stderr, "demo_room: %s\n", error.displayText().c_str());
    return 1;
  }
  return 0;
}
