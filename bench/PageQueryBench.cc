// Round trip of a page query through the real helper process: the page sends
// the next query from the reply of the previous one, and the browser side
// times the arrivals.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EngineBenchSupport.h"
#include "MainMessageLoopStd.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_message_router.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

using Clock = std::chrono::steady_clock;

// The condition is tested before the first pump, so one that already holds returns true at once.
// The deadline is checked only between calls to CefDoMessageLoopWork, so a single long call can
// overrun it.
bool PumpUntil(const std::function<bool()>& condition, int timeout_ms = 30000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    CefDoMessageLoopWork();
  }
  return true;
}

class TimingHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int64, const CefString& request, bool,
               CefRefPtr<Callback> callback) override {
    // The time is taken before the reply, because the reply is what makes the page send its next
    // query. The gap between two arrivals therefore covers one reply to the page and one query
    // back.
    arrivals.push_back(Clock::now());
    callback->Success(request);
    return true;
  }
  std::vector<Clock::time_point> arrivals;
};

class BenchClient : public CefClient, public CefLifeSpanHandler, public CefLoadHandler {
 public:
  BenchClient() {
    // The router holds a plain pointer to the handler, which is a member here and so must not be
    // moved out or destroyed while queries can still arrive.
    router_ = CefMessageRouterBrowserSide::Create(CefMessageRouterConfig());
    router_->AddHandler(&handler, false);
  }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    return router_->OnProcessMessageReceived(browser, source, message);
  }
  void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
  void OnBeforeClose(CefRefPtr<CefBrowser> b) override {
    // The router must hear of the closing browser so that it can drop the queries still pending
    // for it. The flag set afterwards ends the wait in ~Session.
    router_->OnBeforeClose(b);
    closed = true;
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading, bool, bool) override {
    if (!is_loading) loaded = true;
  }

  TimingHandler handler;
  CefRefPtr<CefBrowser> browser;
  bool loaded = false;
  bool closed = false;

 private:
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  IMPLEMENT_REFCOUNTING(BenchClient);
};

// The counter drops in the reply, not at the send: go(3) sends, then replies leave 2, 1 and 0, and
// the third one stops the chain after three queries. A count of 0 or less still sends one query.
const char kPage[] =
    "<html><body><script>"
    "function go(n) { window.cefQuery({request: 'ping', onSuccess: function() {"
    " if (--n > 0) go(n); }}); }"
    "</script></body></html>";

struct Session {
  Session() {
    bench_support::UseNewHome("vantir-bench-home");
    ok = loader.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH);
    if (!ok) return;
    ok = bench_support::InitializeEngine("PageQueryBench", &loop);
    if (!ok) return;
    const std::string page = bench_support::WritePage("vantir-bench-page", kPage);
    client = new BenchClient();
    // A true result means only that creation was started. The browser pointer and the loaded flag
    // are set by callbacks that run while the loop is pumped, and scripts can be sent only once
    // both are there.
    ok = CefBrowserHost::CreateBrowser(CefWindowInfo(), client, page,
                                       CefBrowserSettings(), nullptr, nullptr) &&
         PumpUntil([this] { return client->browser && client->loaded; });
  }
  ~Session() {
    if (client && client->browser) {
      client->browser->GetHost()->CloseBrowser(true);
      PumpUntil([this] { return client->closed; });
    }
    client = nullptr;
    if (ok) CefShutdown();
  }

  CefTestingLibraryLoader loader;
  std::unique_ptr<client::MainMessageLoopStd> loop;
  CefRefPtr<BenchClient> client;
  bool ok = false;
};

Session& GetSession() {
  // Built on the first call, so the browser starts only when a benchmark needs it. Later calls
  // share the same page, and a failed start is not tried again.
  static Session* session = new Session();
  return *session;
}

void BM_PageQueryRoundTrip(benchmark::State& state) {
  Session& session = GetSession();
  if (!session.ok) {
    state.SkipWithError("the browser could not be started");
    return;
  }
  const int chain = static_cast<int>(state.range(0));
  std::vector<double> round_trips_us;
  for (auto _ : state) {
    auto& arrivals = session.client->handler.arrivals;
    // Clearing per iteration keeps the idle time between two chains from being counted as a round
    // trip.
    arrivals.clear();
    session.client->browser->GetMainFrame()->ExecuteJavaScript(
        "go(" + std::to_string(chain) + ");", "bench", 0);
    if (!PumpUntil([&] { return static_cast<int>(arrivals.size()) >= chain; })) {
      state.SkipWithError("queries stopped arriving");
      return;
    }
    // The first arrival has no predecessor and only starts the clock, so a chain of 200 gives 199
    // gaps per iteration.
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
      round_trips_us.push_back(
          std::chrono::duration<double, std::micro>(arrivals[i] - arrivals[i - 1]).count());
    }
  }
  std::sort(round_trips_us.begin(), round_trips_us.end());
  // A chain of one query yields no gaps. Without this return, size() - 1 would wrap around and the
  // lookups below would read an empty vector.
  if (round_trips_us.empty()) return;
  // Both figures are picked from the sorted gaps without interpolation. With 199 gaps the median
  // is index 99 and the 99th percentile is index 199 * 99 / 100 = 197.
  const double median = round_trips_us[round_trips_us.size() / 2];
  const double p99 = round_trips_us[std::min(round_trips_us.size() - 1,
                                             round_trips_us.size() * 99 / 100)];
  state.counters["median_us"] = median;
  state.counters["p99_us"] = p99;
  state.counters["queries_per_s"] = 1e6 / median;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * chain);
}
// Wall time is used because much of a round trip passes outside this process, where its own CPU
// time would not show it.
BENCHMARK(BM_PageQueryRoundTrip)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
