// The framework's HTTP proxy on 127.0.0.1 (an ephemeral port), which the
// engine's network proxy setting points at, so every http request of every
// page passes the client's resource hooks and scheme handler factories;
// https passes as a CONNECT tunnel and WebSocket upgrades pass through,
// both untouched. Started with the engine's context, stopped before it.
//
// Threads: Poco's connection threads serve the requests and call the
// client's hooks on the framework's IO thread, waiting for them there; the
// UI thread only starts and stops the proxy. The fields below are fixed
// between Start and Stop, apart from `stopping_` and the tunnel list (under
// `tunnels_lock_`).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Poco/Net/StreamSocket.h"

namespace Poco {
class ThreadPool;
namespace Net {
class HTTPServer;
}
}  // namespace Poco

namespace cef_webkit {

class LoopbackProxy {
 public:
  struct Upstream {
    std::string host;
    int port = 0;
  };

  // UI thread. Null when not running.
  static LoopbackProxy* Get();
  // `proxy_server` is the "proxy-server" switch's value ("" for none): a
  // plain "host:port" or "http://host:port" is used for every request that
  // leaves the proxy; any other form is logged and ignored.
  static bool Start(const std::string& proxy_server);
  static void Stop();

  int port() const { return port_; }
  const std::string& secret() const { return secret_; }
  const Upstream& upstream() const { return upstream_; }
  const std::atomic<bool>& stopping() const { return stopping_; }

  // Tunnels being piped, so that Stop can end them.
  void AddTunnel(Poco::Net::StreamSocket* socket);
  void RemoveTunnel(Poco::Net::StreamSocket* socket);

  static bool ParseUpstream(const std::string& proxy_server, Upstream* upstream);

 private:
  LoopbackProxy() = default;
  ~LoopbackProxy();
  // Stops serving; true once no connection thread runs any more.
  bool Close();
  bool Listen();

  int port_ = 0;
  std::string secret_;
  Upstream upstream_;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<Poco::ThreadPool> pool_;
  std::unique_ptr<Poco::Net::HTTPServer> server_;
  std::mutex tunnels_lock_;
  std::set<Poco::Net::StreamSocket*> tunnels_;
};

}  // namespace cef_webkit
