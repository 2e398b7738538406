// The frames an off-screen window presents per second at the default 30 and
// at 60, on a page that changes every frame (a requestAnimationFrame page),
// over the real engine: each frame is the engine's paint, the renderer's
// upload and draw, and the view's present with its read-back for the window.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchMainContext.h"
#include "AppKit/NSOpenGLContext.h"
#include "AppKit/NSOpenGLView.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "BrowserWindowOsrMac.h"
#include "ClientAppBrowser.h"
#include "MainContext.h"
#include "MainMessageLoopStd.h"
#include "include/cef_app.h"
#include "testing/BrowserTestHooks.h"
#include "testing/CefTestingLibraryLoader.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Pumped through before the first reading, so that start-up frames stay out of the rate.
constexpr auto kWarmUp = std::chrono::seconds(1);
constexpr auto kMeasured = std::chrono::seconds(3);

// The whole page changes colour on every animation frame.
const char kPage[] = R"(<!DOCTYPE html>
<html><body style="margin:0"><div id="all" style="position:absolute;inset:0"></div><script>
window.frames_drawn = 0;
function step() {
  ++window.frames_drawn;
  document.getElementById('all').style.background = 'rgb(' + (window.frames_drawn % 256) + ',80,160)';
  requestAnimationFrame(step);
}
requestAnimationFrame(step);
</script></body></html>
)";

// Set at the start of main, before the benchmarks run; it holds the page and the engine's log.
std::string g_home;

// Turns the window's callbacks into flags that the waits in FramesHeld poll. The view is given a
// plain pointer to it, so it has to outlive the view.
class Root : public client::BrowserWindow::Delegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override { created = browser; }
  void OnBrowserWindowDestroyed() override { destroyed = true; }
  void OnSetAddress(const std::string&) override {}
  void OnSetTitle(const std::string&) override {}
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  void OnSetLoadingState(bool loading, bool, bool) override {
    // Only the end of loading is recorded, and the flag is not reset if loading starts again.
    if (!loading) loaded = true;
  }
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {}
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {}

  CefRefPtr<CefBrowser> created;
  bool loaded = false;
  bool destroyed = false;
};

// Runs the engine's message loop by hand until the condition holds. The condition is tested before
// the clock, so one that is already true returns without pumping, and one that is constantly false
// makes this a timed pump. The deadline is checked between rounds, so a long round can overrun it.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CefDoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Reads the page's own count of animation callbacks. An evaluation that fails or goes unanswered
// counts as 0.
double PageFrames(CefRefPtr<CefBrowser> browser) {
  const cef_testing::EvalResult result =
      cef_testing::Evaluate(browser->GetIdentifier(), "window.frames_drawn");
  return result.answered && result.ok ? std::stod(result.text) : 0;
}

void FramesHeld(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const std::string page = g_home + "/animation.html";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // browser is told to load it.
  std::ofstream(page) << kPage;
  Root root;
  std::unique_ptr<client::BrowserWindowOsrMac> view(
      new client::BrowserWindowOsrMac(&root, "file://" + page, client::OsrRendererSettings()));
  NSWindow* window = (new NSWindow)->initWithContentRect_styleMask_backing_defer(
      NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
  CefBrowserSettings settings;
  // Has to be set before CreateBrowser, which takes the settings.
  settings.windowless_frame_rate = rate;
  view->CreateBrowser(window->contentView(), CefRect(0, 0, kWidth, kHeight), settings, nullptr);
  auto* gl_view = static_cast<NSOpenGLView*>(view->GetWindowHandle());
  // A loaded page is not enough: more than two flushes show that frames are reaching the view. The
  // null test comes first because the condition dereferences gl_view.
  if (gl_view == nullptr ||
      !PumpUntil([&] { return root.created && root.loaded && gl_view->openGLContext()->Flushes() > 2; },
                 std::chrono::seconds(30))) {
    state.SkipWithError("the page never showed");
  } else {
    PumpUntil([] { return false; }, kWarmUp);
    for (auto _ : state) {
      // Both counters are running totals, so each rate is a difference over the measured time: 90
      // flushes in 3.0 seconds give 30 fps.
      const uint64_t flushes = gl_view->openGLContext()->Flushes();
      const double drawn = PageFrames(root.created);
      const auto start = std::chrono::steady_clock::now();
      PumpUntil([] { return false; }, kMeasured);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.SetIterationTime(seconds);
      state.counters["fps"] =
          static_cast<double>(gl_view->openGLContext()->Flushes() - flushes) / seconds;
      // Counted in the page rather than at the view, so a gap between this and fps shows animation
      // steps that did not become presents of their own.
      state.counters["page_fps"] = (PageFrames(root.created) - drawn) / seconds;
    }
  }
  // Closing finishes through the message loop, so it is pumped until the delegate hears of the
  // destruction, for at most 10 seconds, before the view is released. Without a browser there is
  // nothing to wait for.
  if (root.created) {
    root.created->GetHost()->CloseBrowser(true);
    PumpUntil([&] { return root.destroyed; }, std::chrono::seconds(10));
  }
  view.reset();
  window->close();
}
// The one iteration reports about 3 seconds whatever the rate; the result to read is in the
// counters.
BENCHMARK(FramesHeld)
    ->ArgName("rate")
    ->Arg(30)
    ->Arg(60)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/vantir-osr-fps-bench-XXXXXX";
  // mkdtemp writes the final name into its argument, so the pattern is a writable array.
  g_home = mkdtemp(pattern);
  setenv("HOME", g_home.c_str(), 1);
  setenv("PLATFORM_PREFERRED_LANGUAGES", "en-US", 1);
  // Never deleted, so the loader lasts until the process ends. The library has to be loaded before
  // CefInitialize is called.
  static CefTestingLibraryLoader* loader = new CefTestingLibraryLoader();
  if (!loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH)) return 1;
  // The engine gets only a program name, so the benchmark's own flags do not reach it.
  static char arg0[] = "osr_frame_rate_bench";
  static char* cef_argv[] = {arg0, nullptr};
  CefSettings settings;
  settings.no_sandbox = true;
  settings.browser_subprocess_path = VANTIR_HELPER_PATH;
  settings.log_file = g_home + "/framework.log";
  // Both are made before CefInitialize and, as locals of main, are destroyed only after
  // CefShutdown.
  std::unique_ptr<client::MainMessageLoopStd> loop(new client::MainMessageLoopStd());
  std::unique_ptr<bench_support::BenchMainContext> context(
      new bench_support::BenchMainContext(g_home, true));
  if (!CefInitialize(CefMainArgs(1, cef_argv), settings, new client::ClientAppBrowser(), nullptr))
    return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Gives work left over from the closed browsers a chance to run before shutdown.
  for (int i = 0; i < 50; ++i) CefDoMessageLoopWork();
  CefShutdown();
  return 0;
}
