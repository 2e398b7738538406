// The page bridge through the engine host: round trips of a native query
// and of an engine echo, page to host and back, and the rate at which
// engine events reach the page. The loop blocks in the main run loop as the
// program's does, and the times are taken where the queries arrive: in the
// browser process, which answers them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "EngineBenchSupport.h"
#include "MainMessageLoopStd.h"
#include "MainRunLoop.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_message_router.h"
#include "my_runner.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the main loop, one source a run, until `condition`.
bool RunUntil(const std::function<bool()>& condition) {
  return bench_support::RunLoopUntil(condition, true);
}

// The page's "bench-done" query ends a measurement.
const char kDoneRequest[] = "bench-done";

// In front of the engine host's handler: notes when each query arrives and
// passes it on, except the page's end mark, which it answers itself.
class TimingHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int64, const CefString& request, bool,
               CefRefPtr<Callback> callback) override {
    const Clock::time_point now = Clock::now();
    if (request.ToString() != kDoneRequest) {
      if (!started) first_arrival = now;
      started = true;
      return false;
    }
    done_arrival = now;
    done = true;
    callback->Success(CefString());
    return true;
  }
  void Reset() { started = done = false; }
  double ElapsedSeconds() const {
    return std::chrono::duration<double>(done_arrival - first_arrival).count();
  }

  bool started = false;
  bool done = false;
  Clock::time_point first_arrival;
  Clock::time_point done_arrival;
};

// Wires the engine host's query handler in and makes the first browser the
// host's main browser, as the window code does.
class BenchClient : public CefClient, public CefLifeSpanHandler, public CefLoadHandler {
 public:
  BenchClient() {
    router_ = CefMessageRouterBrowserSide::Create(CefMessageRouterConfig());
    router_->AddHandler(&timing, true);
  }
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
    router_->RemoveHandler(&timing);
    handlers_.clear();
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner::SetDestory();
    browser = nullptr;
    closed = true;
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading, bool, bool) override {
    if (!is_loading) loaded = true;
  }

  TimingHandler timing;
  CefRefPtr<CefBrowser> browser;
  bool loaded = false;
  bool closed = false;

 private:
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  std::set<CefMessageRouterBrowserSide::Handler*> handlers_;
  IMPLEMENT_REFCOUNTING(BenchClient);
};

// chain(request, n): n queries one after the other, each sent from the
// reply of the one before. flood(n): asks the engine for n events. Both end
// with the "bench-done" query.
const char kPage[] =
    "<html><body><script>"
    "window.count = 0; window.expected = 0;"
    "window.done = function() {"
    "  window.cefQuery({request: 'bench-done', onSuccess: function() {}}); };"
    "window.chain = function(request, n) {"
    "  var next = function(left) { window.cefQuery({request: request, onSuccess: function() {"
    "    if (left > 1) next(left - 1); else window.done(); }}); };"
    "  next(n); return 0; };"
    "window.onCefCallback = function(e) { if (++window.count == window.expected) window.done(); };"
    "window.flood = function(n) {"
    "  window.count = 0; window.expected = n;"
    "  window.cefQuery({request: 'flood:' + n, onSuccess: function() {}}); return 0; };"
    "</script></body></html>";

struct Session {
  Session() {
    bench_support::UseNewHome("vantir-bridge-bench-home");
    ok = loader.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH);
    if (!ok) return;
    ok = bench_support::InitializeEngine("BridgeBench", &loop);
    if (!ok) return;
    const std::string page = bench_support::WritePage("vantir-bridge-bench-page", kPage);
    client = new BenchClient();
    ok = CefBrowserHost::CreateBrowser(CefWindowInfo(), client, page,
                                       CefBrowserSettings(), nullptr, nullptr) &&
         RunUntil([this] { return client->browser && client->loaded; });
    // The first accepted query makes the page the event frame.
    ok = ok && Run("window.chain('echo:warm-up', 1)") >= 0;
  }
  ~Session() {
    if (client && client->browser) {
      client->browser->GetHost()->CloseBrowser(true);
      RunUntil([this] { return client->closed; });
    }
    client = nullptr;
    if (ok) CefShutdown();
  }

  // Starts `script` and returns the seconds from the arrival of its first
  // query to that of its end mark, or -1.
  double Run(const std::string& script) {
    TimingHandler& timing = client->timing;
    timing.Reset();
    // Shared: on a time-out the answer may come after this returns.
    auto started = std::make_shared<bool>(false);
    if (!cef_testing::EvaluateAsync(client->browser->GetIdentifier(), script, std::string(),
                                    [started](bool ok, const std::string&) { *started = ok; }) ||
        !RunUntil([&] { return timing.done; }) || !*started) {
      return -1;
    }
    return timing.ElapsedSeconds();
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
    const double elapsed =
        session.Run("window.chain('" + request + "', " + std::to_string(chain) + ")");
    if (elapsed < 0) {
      state.SkipWithError("the page stopped answering");
      return;
    }
    state.SetIterationTime(elapsed / chain);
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
    const double elapsed = session.Run("window.flood(" + std::to_string(events) + ")");
    if (elapsed < 0) {
      state.SkipWithError("events stopped arriving");
      return;
    }
    state.SetIterationTime(elapsed);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * events);
}
BENCHMARK(BM_EngineEventsToPage)->Arg(5000)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
