// The page bridge over the web engine, beside the engine's own floor, all in
// one run: a page query's round trip against a bare user message's round
// trip between the same UI and web process, and the rate at which engine
// events reach the page. The loop blocks in the main run loop as the
// program's does; times are taken in the UI process, where the answers
// arrive.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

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

// Ends the main loop's current run: whatever a benchmark waits for may hold
// now. Called where the waited-for things happen.
void Wake() { platform::MainRunLoop::Get().Stop(); }

// Runs the main loop, blocked in it, until `condition` holds after a Wake().
// The loop runs as the program's does, through all its sources, rather
// than returning after each: with a deep queue of posted tasks, a run that
// returns after one source puts the rest of its batch back each time.
bool RunUntil(const std::function<bool()>& condition, int timeout_ms = 60000) {
  return bench_support::RunLoopUntil(condition, false, timeout_ms);
}

// The page's "bench-done" query ends a flood; "bench-ping" is answered here.
const char kDoneRequest[] = "bench-done";
const char kPingRequest[] = "bench-ping";

// In front of the engine host's handler: notes arrivals, answers the pings
// and the end mark itself and passes everything else on.
class TimingHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int64, const CefString& request, bool,
               CefRefPtr<Callback> callback) override {
    const Clock::time_point now = Clock::now();
    const std::string text = request.ToString();
    if (text == kPingRequest) {
      pings.push_back(now);
      callback->Success(CefString());
      if (static_cast<int>(pings.size()) == ping_target) Wake();
      return true;
    }
    if (text != kDoneRequest) {
      if (!started) first_arrival = now;
      started = true;
      return false;
    }
    done_arrival = now;
    done = true;
    callback->Success(CefString());
    Wake();
    return true;
  }
  void Reset(int pings_expected) {
    started = done = false;
    pings.clear();
    ping_target = pings_expected;
  }

  bool started = false;
  bool done = false;
  Clock::time_point first_arrival;
  Clock::time_point done_arrival;
  std::vector<Clock::time_point> pings;
  int ping_target = 0;
};

// The engine host's handlers, with the first browser as its main browser,
// as the window code wires them.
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
    Wake();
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
    Wake();
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading, bool, bool) override {
    if (is_loading) return;
    loaded = true;
    Wake();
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

// pings(n): n page queries one after the other, each sent from the reply of
// the one before. flood(n): asks the engine for n events and sends the end
// mark after the last.
const char kPage[] =
    "<html><body><script>"
    "window.count = 0; window.expected = 0;"
    "window.done = function() {"
    "  window.cefQuery({request: 'bench-done', onSuccess: function() {}}); };"
    "window.pings = function(n) {"
    "  var next = function(left) { window.cefQuery({request: 'bench-ping', onSuccess: function() {"
    "    if (left > 1) next(left - 1); }}); };"
    "  next(n); return 0; };"
    "window.onCefCallback = function(e) { if (++window.count == window.expected) window.done(); };"
    "window.flood = function(n) {"
    "  window.count = 0; window.expected = n;"
    "  window.cefQuery({request: 'flood:' + n, onSuccess: function() {}}); return 0; };"
    "</script></body></html>";

// The browser's web view, found among the toplevels as any GTK code would.
WebKitWebView* FindWebView(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  WebKitWebView* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child && !found; child = child->next) {
    found = FindWebView(GTK_WIDGET(child->data));
  }
  g_list_free(children);
  return found;
}

WebKitWebView* FindWebView() {
  WebKitWebView* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* window = toplevels; window && !found; window = window->next) {
    found = FindWebView(GTK_WIDGET(window->data));
  }
  g_list_free(toplevels);
  return found;
}

// A chain of bare user messages: each reply sends the next.
struct PingChain {
  WebKitWebView* view = nullptr;
  int left = 0;
  bool failed = false;
  std::vector<Clock::time_point> replies;

  void Send() {
    webkit_web_view_send_message_to_page(view, webkit_user_message_new("bench.ping", nullptr),
                                         nullptr, OnReply, this);
  }
  static void OnReply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* chain = static_cast<PingChain*>(data);
    GError* error = nullptr;
    WebKitUserMessage* reply =
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
    chain->replies.push_back(Clock::now());
    if (!reply) {
      g_error_free(error);
      chain->failed = true;
      Wake();
      return;
    }
    g_object_unref(reply);
    if (--chain->left > 0) {
      chain->Send();
    } else {
      Wake();
    }
  }
};

struct Session {
  Session() { ok = Start(); }

  // False with `failure` saying which step did not happen.
  bool Start() {
    bench_support::UseNewHome("vantir-engine-bench-home");
    if (!loader.LoadFrom(WEBKIT_FRAMEWORK_LIBRARY_PATH) ||
        !cef_testing::SetRendererModule(BENCH_RENDERER_MODULE)) {
      failure = "the engine's framework or the renderer module did not load";
      return false;
    }
    initialized = bench_support::InitializeEngine("EngineBench", &loop);
    if (!initialized) {
      failure = "CefInitialize failed (is there a display?)";
      return false;
    }
    const std::string page = bench_support::WritePage("vantir-engine-bench-page", kPage);
    client = new BenchClient();
    if (!CefBrowserHost::CreateBrowser(CefWindowInfo(), client, page,
                                       CefBrowserSettings(), nullptr, nullptr) ||
        !RunUntil([this] { return client->browser && client->loaded; })) {
      failure = "the bench page did not load";
      return false;
    }
    view = FindWebView();
    if (!view) {
      failure = "no web view among the toplevels";
      return false;
    }
    // The first accepted query makes the page the event frame.
    if (!Run("window.pings(1)", 1, [this] { return client->timing.pings.size() == 1; })) {
      failure = "the page's first query did not arrive";
      return false;
    }
    return true;
  }
  ~Session() {
    if (client && client->browser) {
      client->browser->GetHost()->CloseBrowser(true);
      RunUntil([this] { return client->closed; });
    }
    client = nullptr;
    if (initialized) CefShutdown();
  }

  // Starts `script`, which sends `pings` page queries, and runs the loop
  // until `finished`.
  bool Run(const std::string& script, int pings, const std::function<bool()>& finished) {
    client->timing.Reset(pings);
    // Shared: on a time-out the answer may come after this returns.
    auto started = std::make_shared<bool>(false);
    auto answered = std::make_shared<bool>(false);
    return cef_testing::EvaluateAsync(client->browser->GetIdentifier(), script, std::string(),
                                      [started, answered](bool ok, const std::string&) {
                                        *started = ok;
                                        *answered = true;
                                        Wake();
                                      }) &&
           RunUntil([&] { return *answered && finished(); }) && *started;
  }

  CefTestingLibraryLoader loader;
  std::unique_ptr<client::MainMessageLoopStd> loop;
  CefRefPtr<BenchClient> client;
  WebKitWebView* view = nullptr;
  bool initialized = false;
  bool ok = false;
  std::string failure;
};

Session& GetSession() {
  static Session* session = new Session();
  return *session;
}

// Median and 99th percentile of the gaps between arrivals, in microseconds.
void ReportGaps(benchmark::State& state, std::vector<double>* gaps_us) {
  if (gaps_us->empty()) return;
  std::sort(gaps_us->begin(), gaps_us->end());
  state.counters["median_us"] = (*gaps_us)[gaps_us->size() / 2];
  state.counters["p99_us"] = (*gaps_us)[std::min(gaps_us->size() - 1, gaps_us->size() * 99 / 100)];
}

void AddGaps(const std::vector<Clock::time_point>& times, std::vector<double>* gaps_us) {
  for (size_t i = 1; i < times.size(); ++i) {
    gaps_us->push_back(std::chrono::duration<double, std::micro>(times[i] - times[i - 1]).count());
  }
}

void BM_BareUserMessageRoundTrip(benchmark::State& state) {
  Session& session = GetSession();
  if (!session.ok) {
    state.SkipWithError(session.failure.c_str());
    return;
  }
  const int chain_length = static_cast<int>(state.range(0));
  std::vector<double> gaps_us;
  for (auto _ : state) {
    PingChain chain;
    chain.view = session.view;
    chain.left = chain_length;
    chain.Send();
    if (!RunUntil([&] { return chain.left == 0 || chain.failed; }) || chain.failed) {
      state.SkipWithError("the web process stopped answering");
      return;
    }
    AddGaps(chain.replies, &gaps_us);
    state.SetIterationTime(
        std::chrono::duration<double>(chain.replies.back() - chain.replies.front()).count() /
        (chain_length - 1));
  }
  ReportGaps(state, &gaps_us);
}
BENCHMARK(BM_BareUserMessageRoundTrip)->Arg(500)->Iterations(10)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_PageQueryRoundTrip(benchmark::State& state) {
  Session& session = GetSession();
  if (!session.ok) {
    state.SkipWithError(session.failure.c_str());
    return;
  }
  const int chain_length = static_cast<int>(state.range(0));
  auto& pings = session.client->timing.pings;
  std::vector<double> gaps_us;
  for (auto _ : state) {
    if (!session.Run("window.pings(" + std::to_string(chain_length) + ")", chain_length,
                     [&] { return static_cast<int>(pings.size()) >= chain_length; })) {
      state.SkipWithError("the page stopped asking");
      return;
    }
    AddGaps(pings, &gaps_us);
    state.SetIterationTime(std::chrono::duration<double>(pings.back() - pings.front()).count() /
                           (chain_length - 1));
  }
  ReportGaps(state, &gaps_us);
}
BENCHMARK(BM_PageQueryRoundTrip)->Arg(500)->Iterations(10)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_EngineEventsToPage(benchmark::State& state) {
  Session& session = GetSession();
  if (!session.ok) {
    state.SkipWithError(session.failure.c_str());
    return;
  }
  const int events = static_cast<int>(state.range(0));
  TimingHandler& timing = session.client->timing;
  for (auto _ : state) {
    if (!session.Run("window.flood(" + std::to_string(events) + ")", 0,
                     [&] { return timing.done; })) {
      state.SkipWithError("events stopped arriving");
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(timing.done_arrival - timing.first_arrival).count());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * events);
}
BENCHMARK(BM_EngineEventsToPage)->Arg(20000)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
