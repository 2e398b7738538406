// Script-engine micro-benchmarks that any page can list and run.
#pragma once

#include <cstdint>

#include "ClientAppRenderer.h"

namespace client {
namespace performance_test {

constexpr int kDefaultIterations = 10000;

typedef int64_t (*PerfTestFunc)(int iterations);

struct PerfTestEntry {
  const char* name;
  PerfTestFunc func;
  int iterations;
};

extern const PerfTestEntry kPerfTests[];
extern const int kPerfTestsCount;

extern const char kGetPerfTests[];
extern const char kRunPerfTest[];
extern const char kPerfTestReturnValue[];

void CreateDelegates(ClientAppRenderer::DelegateSet& delegates);

}  // namespace performance_test
}  // namespace client
