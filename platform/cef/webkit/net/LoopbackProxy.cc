/*
 * Runs the loopback HTTP server and points the engine at it. The module starts it when the
 * framework initializes: Start reads the upstream, makes the secret, binds a port, publishes
 * `g_proxy` and only then gives the engine the address. Each request's ProxyExchange is given a
 * plain pointer to the proxy, so the proxy may be deleted only once its connection threads have
 * ended. Stop deletes it if Close reports that, and otherwise leaves it in memory.
 */
#include "net/LoopbackProxy.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <thread>

#include "Poco/Net/HTTPRequestHandlerFactory.h"
#include "Poco/Net/HTTPServer.h"
#include "Poco/Net/HTTPServerParams.h"
#include "Poco/Net/ServerSocket.h"
#include "Poco/ThreadPool.h"
#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "framework/FrameworkModule.h"
#include "net/ProxyExchange.h"
#include "net/RequestTag.h"
#include "ui/EngineContext.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

namespace {

// Null until Start succeeds, and again from the first step of Stop.
LoopbackProxy* g_proxy = nullptr;

// Tunnels and keep-alive connections each hold a thread while they last.
constexpr int kMinThreads = 2;
// Caps both the pool and the server's use of it; up to kMaxQueued further connections wait for a
// free thread.
constexpr int kMaxThreads = 128;
constexpr int kMaxQueued = 256;
constexpr int kKeepAliveSeconds = 15;
constexpr int kRequestTimeoutSeconds = 60;
// How long the exchanges under way have to end when the proxy stops.
constexpr int kCloseWaitSeconds = 2;

class ExchangeFactory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit ExchangeFactory(LoopbackProxy* proxy) : proxy_(proxy) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(
      const Poco::Net::HTTPServerRequest&) override {
    // A new handler for each request; the Poco server deletes it.
    return new ProxyExchange(proxy_);
  }

 private:
  LoopbackProxy* const proxy_;
};

// Every request of the engine goes to the proxy; none passes it by.
void PointEngineAt(int port) {
  EngineContext* engine = EngineContext::Get();
  if (!engine) return;
  const std::string address = "http://127.0.0.1:" + std::to_string(port);
  const gchar* const no_exceptions[] = {nullptr};
  WebKitNetworkProxySettings* settings =
      webkit_network_proxy_settings_new(address.c_str(), no_exceptions);
  webkit_website_data_manager_set_network_proxy_settings(
      engine->data_manager(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}

// After the engine's context, before the modules that load pages.
class ProxyModule : public cef_framework::FrameworkModule {
 public:
  // Registers during static initialization; `g_module` has static storage, so the pointer stays
  // valid while the framework runs.
  ProxyModule() { cef_framework::RegisterFrameworkModule(this); }
  int Order() const override { return -90; }
  void OnInitialize(const CefSettings&, CefRefPtr<CefApp>) override {
    std::string proxy_server;
    if (CefRefPtr<cef_framework::CommandLineImpl> line =
            cef_framework::FrameworkContext::Get().global_command_line().Get()) {
      proxy_server = line->GetSwitchValue("proxy-server").ToString();
    }
    LoopbackProxy::Start(proxy_server);
  }
  void OnShutdown() override { LoopbackProxy::Stop(); }
} g_module;

}  // namespace

LoopbackProxy* LoopbackProxy::Get() { return g_proxy; }

bool LoopbackProxy::ParseUpstream(const std::string& proxy_server, Upstream* upstream) {
  std::string rest = proxy_server;
  const std::string scheme = "http://";
  if (rest.compare(0, scheme.size(), scheme) == 0) rest.erase(0, scheme.size());
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || rest.find_first_of("=;/@ ") != std::string::npos) {
    return false;
  }
  const std::string digits = rest.substr(colon + 1);
  // Five digits at most keep std::stoi from overflowing; 99999 gets past this and fails the range
  // check below.
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int port = std::stoi(digits);
  if (port <= 0 || port > 65535) return false;
  upstream->host = rest.substr(0, colon);
  upstream->port = port;
  return true;
}

bool LoopbackProxy::Start(const std::string& proxy_server) {
  // A second Start keeps the running proxy and ignores the new value.
  if (g_proxy) return true;
  auto* proxy = new LoopbackProxy();
  // An unusable value is not fatal: `upstream_` keeps its empty host and port 0.
  if (!proxy_server.empty() && !ParseUpstream(proxy_server, &proxy->upstream_)) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "proxy-server \"" + proxy_server +
                            "\" is not a plain host:port: requests go to the network directly");
  }
  // Needed before Listen, since connection threads may run as soon as the server starts.
  proxy->secret_ = MakeTagSecret();
  if (proxy->secret_.empty() || !proxy->Listen()) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "the request proxy did not start: http requests reach no handler");
    delete proxy;
    return false;
  }
  g_proxy = proxy;
  PointEngineAt(proxy->port_);
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__,
                      "request proxy on 127.0.0.1:" + std::to_string(proxy->port_));
  return true;
}

bool LoopbackProxy::Listen() {
  try {
    // Port 0 lets the system pick a free one; the real number is read back below.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    auto* params = new Poco::Net::HTTPServerParams();
    params->setMaxThreads(kMaxThreads);
    params->setMaxQueued(kMaxQueued);
    params->setKeepAlive(true);
    params->setKeepAliveTimeout(Poco::Timespan(kKeepAliveSeconds, 0));
    params->setTimeout(Poco::Timespan(kRequestTimeoutSeconds, 0));
    pool_.reset(new Poco::ThreadPool(kMinThreads, kMaxThreads));
    // The server takes over the factory and the params, but only refers to the pool.
    server_.reset(new Poco::Net::HTTPServer(new ExchangeFactory(this), *pool_, socket, params));
    server_->start();
    port_ = socket.address().port();
    return true;
  } catch (const Poco::Exception& error) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "request proxy: " + error.displayText());
    // The server goes before the pool it runs on; the destructor keeps the same order.
    server_.reset();
    pool_.reset();
    return false;
  }
}

void LoopbackProxy::Stop() {
  LoopbackProxy* proxy = g_proxy;
  g_proxy = nullptr;
  if (proxy == nullptr) return;
  // A connection the engine keeps open for its next request waits out its
  // keep-alive time however the server is stopped: the program does not wait
  // for it, and leaves the proxy to the threads still running.
  if (proxy->Close()) delete proxy;
}

bool LoopbackProxy::Close() {
  // Set first, so that a ResumeSignal::Wait on this flag gives kCancel within about 100 ms and
  // frees its thread.
  stopping_ = true;
  {
    std::lock_guard<std::mutex> guard(tunnels_lock_);
    for (Poco::Net::StreamSocket* socket : tunnels_) {
      try {
        socket->shutdown();
      } catch (const Poco::Exception&) {
        // Already closed.
      }
    }
  }
  if (server_) server_->stopAll(true);
  if (!pool_) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCloseWaitSeconds);
  // Polls every 10 ms for at most 2 s. A thread still busy then means false, and Stop must not
  // delete the proxy under it.
  while (pool_->used() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (pool_->used() > 0) return false;
  pool_->joinAll();
  return true;
}

LoopbackProxy::~LoopbackProxy() {
  server_.reset();
  pool_.reset();
}

// The proxy does not own `socket`: RemoveTunnel has to come before the socket is destroyed, or
// Close would call shutdown through a dangling pointer.
void LoopbackProxy::AddTunnel(Poco::Net::StreamSocket* socket) {
  std::lock_guard<std::mutex> guard(tunnels_lock_);
  tunnels_.insert(socket);
}

void LoopbackProxy::RemoveTunnel(Poco::Net::StreamSocket* socket) {
  std::lock_guard<std::mutex> guard(tunnels_lock_);
  tunnels_.erase(socket);
}

}  // namespace cef_webkit
