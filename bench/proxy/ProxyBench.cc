// Cost of the framework's request proxy: the same page fetched over one
// kept-alive connection straight from a local server, through the proxy to
// that server, and from a scheme handler factory through the proxy (the
// factory runs on the framework's IO thread, as the client's hooks do).
#include <benchmark/benchmark.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/NullStream.h>
#include <Poco/StreamCopier.h>

#include <cstring>
#include <memory>
#include <string>

#include "include/cef_app.h"
#include "include/cef_resource_handler.h"
#include "include/cef_scheme.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

std::string Body(size_t size) { return std::string(size, 'x'); }

class PageServer : public Poco::Net::HTTPRequestHandler {
 public:
  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    // The request path alone picks the size: "/large" anywhere in it gives 1 << 20 = 1048576
    // bytes, anything else 1024. BodyFactory applies the same rule, so all three benchmarks move
    // equal bodies.
    const std::string body = Body(request.getURI().find("/large") != std::string::npos ? 1 << 20 : 1024);
    response.setContentType("text/html");
    // Set before send(), which writes the header. A known length also lets the client find the end
    // of the body and reuse the connection.
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.send() << body;
  }
};

class PageServerFactory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  Poco::Net::HTTPRequestHandler* createRequestHandler(
      const Poco::Net::HTTPServerRequest&) override {
    // The server deletes the handler once the request is done.
    return new PageServer();
  }
};

class BodyHandler : public CefResourceHandler {
 public:
  explicit BodyHandler(size_t size) : body_(Body(size)) {}
  bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
    // The body is ready since construction, so the request goes on at once instead of waiting for
    // a later callback.
    callback->Continue();
    return true;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& length, CefString&) override {
    response->SetStatus(200);
    response->SetMimeType("text/html");
    length = static_cast<int64>(body_.size());
  }
  bool ReadResponse(void* out, int size, int& read, CefRefPtr<CefCallback>) override {
    // offset_ never passes body_.size(), so the unsigned subtraction cannot wrap. With a 1024-byte
    // body and a 65536-byte buffer the first call copies 1024; another would get 1024 - 1024 = 0
    // and return false, which ends the response.
    read = static_cast<int>(std::min(body_.size() - offset_, static_cast<size_t>(size)));
    std::memcpy(out, body_.data() + offset_, static_cast<size_t>(read));
    offset_ += static_cast<size_t>(read);
    return read > 0;
  }
  void Cancel() override {}

 private:
  const std::string body_;
  size_t offset_ = 0;
  IMPLEMENT_REFCOUNTING(BodyHandler);
};

class BodyFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       const CefString&, CefRefPtr<CefRequest> request) override {
    const bool large = request->GetURL().ToString().find("/large") != std::string::npos;
    // A new handler for each request, because offset_ tracks the progress of one response.
    return new BodyHandler(large ? 1 << 20 : 1024);
  }
  IMPLEMENT_REFCOUNTING(BodyFactory);
};

struct Setup {
  // Port 0 lets the system pick a free port; the benchmarks ask the socket for the real one.
  Setup() : socket(Poco::Net::SocketAddress("127.0.0.1", 0)) {
    // The server takes over the factory and the parameters, so neither is deleted here.
    server.reset(new Poco::Net::HTTPServer(new PageServerFactory(), socket,
                                           new Poco::Net::HTTPServerParams()));
    server->start();
  }
  Poco::Net::ServerSocket socket;
  std::unique_ptr<Poco::Net::HTTPServer> server;
};

// Benchmark functions receive only their State, so they reach the server through this pointer. It
// is set only while main's inner block runs.
Setup* g_setup = nullptr;

void Fetch(benchmark::State& state, bool through_proxy, const std::string& host, int port) {
  const std::string path = state.range(0) ? "/large" : "/page";
  Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(
                                                        through_proxy ? cef_testing::ProxyPort()
                                                                      : port));
  const std::string target =
      through_proxy ? "http://" + host + ":" + std::to_string(port) + path : path;
  int64_t bytes = 0;
  for (auto _ : state) {
    Poco::Net::HTTPRequest request("GET", target, "HTTP/1.1");
    request.setHost(host, static_cast<Poco::UInt16>(port));
    request.setKeepAlive(true);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    Poco::NullOutputStream sink;
    // The body is read to its end before the next request can use the same connection.
    bytes += Poco::StreamCopier::copyStream(session.receiveResponse(response), sink);
    if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
      state.SkipWithError("not answered");
      break;
    }
  }
  state.SetBytesProcessed(bytes);
}

void BM_DirectToLocalServer(benchmark::State& state) {
  Fetch(state, false, "127.0.0.1", g_setup->socket.address().port());
}
void BM_ThroughProxyToLocalServer(benchmark::State& state) {
  Fetch(state, true, "127.0.0.1", g_setup->socket.address().port());
}
void BM_ThroughProxyFromFactoryOnIoThread(benchmark::State& state) {
  Fetch(state, true, "bench-factory", 80);
}
// Wall time, because much of the work is done on threads other than the benchmark's own, whose CPU
// time would miss it.
BENCHMARK(BM_DirectToLocalServer)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_ThroughProxyToLocalServer)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_ThroughProxyFromFactoryOnIoThread)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Declared first so that it outlives every framework call below, CefShutdown included.
  CefTestingLibraryLoader loader;
  if (!loader.LoadFrom(WEBKIT_FRAMEWORK_LIBRARY_PATH)) return 1;
  CefSettings settings;
  settings.no_sandbox = 1;
  char program[] = "proxy_bench";
  char* args[] = {program, nullptr};
  if (!CefInitialize(CefMainArgs(1, args), settings, nullptr, nullptr) ||
      cef_testing::ProxyPort() == 0) {
    return 1;
  }
  // Registration needs an initialized framework and has to precede the first fetch from the
  // factory.
  CefRegisterSchemeHandlerFactory("http", "bench-factory", new BodyFactory());
  {
    // The block ends the local server before the framework shuts down.
    Setup setup;
    g_setup = &setup;
    benchmark::RunSpecifiedBenchmarks();
    g_setup = nullptr;
  }
  CefShutdown();
  return 0;
}
