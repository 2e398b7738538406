// One 10 ms packet of page audio (480 stereo frames at 48 kHz): the whole
// path from the framework's re-blocking through the client handler's
// conversion and lock to the substitute engine, beside the conversion alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchMainContext.h"
#include "AudioSample.h"
#include "ClientAppBrowser.h"
#include "ClientHandlerStd.h"
#include "MainContext.h"
#include "MainMessageLoopStd.h"
#include "include/cef_app.h"
#include "my_runner.h"
#include "testing/CefTestingLibraryLoader.h"
#include "ui/PageAudioStreams.h"

namespace {

const int kRate = 48000;
const int kFrames = 480;

// Empty callbacks let a ClientHandlerStd be built without a window behind it.
class NoDelegate : public client::ClientHandler::Delegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowser>) override {}
  void OnBrowserClosing(CefRefPtr<CefBrowser>) override {}
  void OnBrowserClosed(CefRefPtr<CefBrowser>) override {}
  void OnSetAddress(const std::string&) override {}
  void OnSetTitle(const std::string&) override {}
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  void OnSetLoadingState(bool, bool, bool) override {}
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {}
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {}
};

// A block of a 440 Hz tone, planes one after the other, as the page sends it.
std::vector<float> ToneBlock(int frames) {
  std::vector<float> block(2 * frames);
  for (int i = 0; i < frames; ++i) {
    // Each sample goes into both planes: with 480 frames, sample 0 lands at index 0 and at index
    // 480. The block holds 4.4 periods of the tone, so pushing it repeatedly makes a jump at each
    // seam.
    block[i] = block[frames + i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / kRate));
  }
  return block;
}

void BM_SampleConversionPerPacket(benchmark::State& state) {
  const std::vector<float> block = ToneBlock(kFrames);
  // The planes are views into the block, 480 floats apart, so the block must outlive them. The
  // output needs 960 values, one per channel and frame.
  const float* planes[2] = {block.data(), block.data() + kFrames};
  std::vector<int16_t> samples(2 * kFrames);
  for (auto _ : state) {
    client::InterleaveAudioPacket(planes, 2, kFrames, samples.data());
    // Nothing reads the samples, so these two calls keep the compiler from dropping the
    // conversion's writes.
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleConversionPerPacket);

// The engine keeps a journal line per packet: a fixed count keeps it small.
void BM_AudioPathPerPacket(benchmark::State& state) {
  // Declared before the handler, which is given its address, so that it is destroyed after the
  // handler's reference is released.
  NoDelegate delegate;
  CefRefPtr<client::ClientHandlerStd> handler = new client::ClientHandlerStd(&delegate, "");
  handler->SetLocalRecordState(true, true);
  cef_webkit::PageAudioStreams streams;
  // The stream is opened once, outside the timed loop, and Push must name the same handler and
  // stream number, 1. Closing is left out of the timing as well.
  streams.Open(handler.get(), nullptr, 1, kRate, 2);
  const std::vector<float> block = ToneBlock(kFrames);
  for (auto _ : state) {
    // The size counts floats over both planes, 960 here, not frames.
    streams.Push(handler.get(), nullptr, 1, block.data(), block.size());
  }
  streams.CloseAll(handler.get(), nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AudioPathPerPacket)->Iterations(200000);

}  // namespace

int main(int argc, char** argv) {
  // A writable array is needed because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/vantir-audio-bench-XXXXXX";
  const std::string home = mkdtemp(pattern);
  // The environment is settled before the framework is loaded and initialized, since code that
  // reads it at start-up would miss later changes, and setenv must not race with other threads
  // reading it.
  setenv("HOME", home.c_str(), 1);
  setenv("PLATFORM_PREFERRED_LANGUAGES", "en-US", 1);
  unsetenv("RZT_JOURNAL_FILE");
  unsetenv("RZT_AUDIO_DIR");
  // Never deleted, so its destructor does not run at return, when the locals declared after it are
  // still being destroyed.
  static CefTestingLibraryLoader* loader = new CefTestingLibraryLoader();
  if (!loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH)) return 1;
  static char arg0[] = "page_audio_bench";
  // The framework gets a command line with only a program name, which keeps the benchmark flags in
  // argv away from it. The null entry ends the array and is not counted in the 1 passed below.
  static char* cef_argv[] = {arg0, nullptr};
  CefSettings settings;
  settings.no_sandbox = true;
  settings.browser_subprocess_path = VANTIR_HELPER_PATH;
  settings.log_file = home + "/framework.log";
  std::unique_ptr<client::MainMessageLoopStd> loop(new client::MainMessageLoopStd());
  std::unique_ptr<bench_support::BenchMainContext> context(
      new bench_support::BenchMainContext(home, false));
  if (!CefInitialize(CefMainArgs(1, cef_argv), settings, new client::ClientAppBrowser(), nullptr))
    return 1;
  {
    // The inner block gives the lock back before the benchmarks run. A std::mutex is not
    // recursive, so code taking it again on this thread while it was held would hang.
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner::GetInstance(true);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  {
    // The runner is torn down under the same lock and before CefShutdown, while the framework is
    // still up.
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    client::my_runner::SetDestory();
  }
  CefShutdown();
  return 0;
}
