// From start to the first visible window with a browser, as the control
// socket reports it: the start-up update check against a server that
// answers at once (complete reply, so the updater copy is started too),
// beside one whose port is closed. Each run starts from a fresh copy of the
// bundle and a fresh HOME, on the web engine.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "ConfiguredVantir.h"
#include "UpdateServer.h"

namespace {

using bridge_test::UpdateReply;
using bridge_test::UpdateServer;

void StartupToFirstWindow(benchmark::State& state, bool answering) {
  UpdateServer server;
  server.SetReply(UpdateReply::Complete("0.9.0", "1.0.0"));
  const std::string url = answering
                              ? server.Url("/update/check")
                              : "http://127.0.0.1:" + std::to_string(UpdateServer::ClosedPort()) + "/";
  for (auto _ : state) {
    std::unique_ptr<e2e::ConfiguredVantir> vantir(
        new e2e::ConfiguredVantir({{"UpdateURL", url}}));
    if (!vantir->ok()) {
      state.SkipWithError("no bundle copy");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!vantir->Start() || !vantir->Connect() || !vantir->AwaitWindow()) {
      state.SkipWithError("no window");
      break;
    }
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    vantir->process().Signal(SIGTERM);
    vantir->process().Wait(std::chrono::seconds(30));
  }
  state.counters["update_requests"] = static_cast<double>(server.Targets().size());
}

void BM_StartupWithoutUpdateServer(benchmark::State& state) { StartupToFirstWindow(state, false); }
void BM_StartupWithAnsweringUpdateServer(benchmark::State& state) {
  StartupToFirstWindow(state, true);
}

BENCHMARK(BM_StartupWithoutUpdateServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupWithAnsweringUpdateServer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
