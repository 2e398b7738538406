// One request through the framework's proxy (a connection thread of the
// proxy): the client's resource hooks on the IO thread, then the client's
// resource or the network, the body through the client's filter, the end.
// CONNECT requests and WebSocket upgrades are piped through untouched.
#pragma once

#include "Poco/Net/HTTPRequestHandler.h"

namespace cef_webkit {

class LoopbackProxy;

class ProxyExchange : public Poco::Net::HTTPRequestHandler {
 public:
  explicit ProxyExchange(LoopbackProxy* proxy) : proxy_(proxy) {}
  void handleRequest(Poco::Net::HTTPServerRequest& in,
                     Poco::Net::HTTPServerResponse& out) override;

 private:
  LoopbackProxy* const proxy_;
};

// The header on a failure the proxy answers for the network: the engine's
// view reads the framework's error code from it and fails the load.
constexpr char kNetworkErrorHeader[] = "X-Vantir-Network-Error";

}  // namespace cef_webkit
