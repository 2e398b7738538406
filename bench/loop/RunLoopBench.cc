// The main run loop's cost per task with a long queue: a run that returns
// after each task (as a modal pump or the external pump's drain does) must
// cost the same per task however many wait behind it.
#include <benchmark/benchmark.h>

#include "MainRunLoop.h"

namespace {

using platform::MainRunLoop;

void BM_TaskPerReturningRun(benchmark::State& state) {
  MainRunLoop& loop = MainRunLoop::Get();
  const int queued = static_cast<int>(state.range(0));
  int ran = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < queued; ++i) loop.Post([&ran] { ++ran; });
    state.ResumeTiming();
    for (int i = 0; i < queued; ++i) {
      loop.RunInMode(platform::kDefaultRunLoopMode, 1, true);
    }
  }
  state.SetItemsProcessed(state.iterations() * queued);
  benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_TaskPerReturningRun)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TaskPerRun(benchmark::State& state) {
  MainRunLoop& loop = MainRunLoop::Get();
  const int queued = static_cast<int>(state.range(0));
  int ran = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < queued; ++i) loop.Post([&ran] { ++ran; });
    loop.Post([&loop] { loop.Stop(); });
    state.ResumeTiming();
    loop.Run();
  }
  state.SetItemsProcessed(state.iterations() * queued);
  benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_TaskPerRun)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
