// The page bridge through the engine host: round trips of a native query
// and of an engine echo, page to host and back, and the rate at which
// engine events reach the page. The page times itself; the benchmark only
// waits for its figures.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "ClientAppBrowser.h"
#include "MainMessageLoopStd.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_message_router.h"
#include "my_runner.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

using Clock = std::chrono::steady_clock;

bool PumpUntil(const std::function<bool()>& condition, int timeout_ms = 60000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    CefDoMessageLoopWork();
    usleep(200);
  }
  return true;
}

// Wires the engine host's query handler in and makes the first browser the
// host's main browser, as the window code does.
class BenchClient : public CefClient, public CefLifeSpanHandler, public CefLoadHandler {
 public:
  BenchClient() { router_ = CefMessageRouterBrowserSide::Create(CefMessageRouterConfig()); }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> b, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    return router_->OnProcessMessageReceived(b, source, message);
  }
  void OnAfterCreated(CefRefPtr<CefBrowser> b) override {
    browser = b;
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner* runner = client::my_runner::GetInstance(true);
    runner->CreateMessageHandlers(handlers_);
    for (auto* handler : handlers_) router_->AddHandler(handler, false);
    if (!runner->m_pBrowser) runner->setBrowser(b);
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> b) override {
    router_->OnBeforeClose(b);
    for (auto* handler : handlers_) {
      router_->RemoveHandler(handler);
      delete handler;
    }
    handlers_.clear();
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner::SetDestory();
    browser = nullptr;
    closed = true;
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading, bool, bool) override {
    if (!is_loading) loaded = true;
  }

  CefRefPtr<CefBrowser> browser;
  bool loaded = false;
  bool closed = false;

 private:
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  std::set<CefMessageRouterBrowserSide::Handler*> handlers_;
  IMPLEMENT_REFCOUNTING(BenchClient);
};

// chain(request, n): n queries one after the other; window.elapsed_ms is
// the page's time for all of them. flood(n): asks the engine for n events;
// window.elapsed_ms is the time until the last has arrived.
const char kPage[] =
    "<html><body><script>"
    "window.elapsed_ms = null; window.count = 0; window.expected = 0; window.start = 0;"
    "window.chain = function(request, n) {"
    "  window.elapsed_ms = null; var start = Date.now();"
    "  var next = function(left) { window.cefQuery({request: request, onSuccess: function() {"
    "    if (left > 1) next(left - 1); else window.elapsed_ms = Date.now() - start; }}); };"
    "  next(n); return 0; };"
    "window.onCefCallback = function(e) {"
    "  if (++window.count == window.expected) window.elapsed_ms = Date.now() - window.start; };"
    "window.flood = function(n) {"
    "  window.elapsed_ms = null; window.count = 0; window.expected = n; window.start = Date.now();"
    "  window.cefQuery({request: 'flood:' + n, onSuccess: function() {}}); return 0; };"
    "</script></body></html>";

struct Session {
  Session() {
    char home[] = "/tmp/vantir-bridge-bench-home-XXXXXX";
    setenv("HOME", mkdtemp(home), 1);
    ok = loader.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH);
    if (!ok) return;
    static char arg0[] = "BridgeBench";
    static char* argv[] = {arg0, nullptr};
    CefSettings settings;
    settings.no_sandbox = true;
    settings.browser_subprocess_path = VANTIR_HELPER_PATH;
    loop.reset(new client::MainMessageLoopStd());
    ok = CefInitialize(CefMainArgs(1, argv), settings, new client::ClientAppBrowser(), nullptr);
    if (!ok) return;
    char folder[] = "/tmp/vantir-bridge-bench-page-XXXXXX";
    const std::string page = std::string(mkdtemp(folder)) + "/bench.html";
    std::ofstream(page) << kPage;
    client = new BenchClient();
    ok = CefBrowserHost::CreateBrowser(CefWindowInfo(), client, "file://" + page,
                                       CefBrowserSettings(), nullptr, nullptr) &&
         PumpUntil([this] { return client->browser && client->loaded; });
    // The first accepted query makes the page the event frame.
    ok = ok && Run("window.chain('echo:warm-up', 1)") >= 0;
  }
  ~Session() {
    if (client && client->browser) {
      client->browser->GetHost()->CloseBrowser(true);
      PumpUntil([this] { return client->closed; });
    }
    client = nullptr;
    if (ok) CefShutdown();
  }

  // Starts `script` and returns the page's elapsed_ms, or -1.
  double Run(const std::string& script) {
    if (!cef_testing::Evaluate(client->browser->GetIdentifier(), script).ok) return -1;
    double elapsed = -1;
    PumpUntil([&] {
      const cef_testing::EvalResult result =
          cef_testing::Evaluate(client->browser->GetIdentifier(), "window.elapsed_ms");
      if (!result.ok || result.text == "null") return false;
      elapsed = std::stod(result.text);
      return true;
    });
    return elapsed;
  }

  CefTestingLibraryLoader loader;
  std::unique_ptr<client::MainMessageLoopStd> loop;
  CefRefPtr<BenchClient> client;
  bool ok = false;
};

Session& GetSession() {
  static Session* session = new Session();
  return *session;
}

void ChainBench(benchmark::State& state, const std::string& request) {
  Session& session = GetSession();
  if (!session.ok) {
    state.SkipWithError("the browser could not be started");
    return;
  }
  const int chain = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double elapsed_ms =
        session.Run("window.chain('" + request + "', " + std::to_string(chain) + ")");
    if (elapsed_ms < 0) {
      state.SkipWithError("the page stopped answering");
      return;
    }
    state.SetIterationTime(elapsed_ms / 1000.0 / chain);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_NativeQueryRoundTrip(benchmark::State& state) {
  ChainBench(state, "KOVPRE.IsWindowMaximized:");
}
BENCHMARK(BM_NativeQueryRoundTrip)->Arg(200)->Iterations(10)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_EngineEchoRoundTrip(benchmark::State& state) { ChainBench(state, "echo:ping"); }
BENCHMARK(BM_EngineEchoRoundTrip)->Arg(200)->Iterations(10)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_EngineEventsToPage(benchmark::State& state) {
  Session& session = GetSession();
  if (!session.ok) {
    state.SkipWithError("the browser could not be started");
    return;
  }
  const int events = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double elapsed_ms = session.Run("window.flood(" + std::to_string(events) + ")");
    if (elapsed_ms < 0) {
      state.SkipWithError("events stopped arriving");
      return;
    }
    state.SetIterationTime(elapsed_ms / 1000.0);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * events);
}
BENCHMARK(BM_EngineEventsToPage)->Arg(5000)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
