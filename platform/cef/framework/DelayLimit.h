// Task delays as the framework's queues accept them.
#pragma once

#include "include/internal/cef_types.h"

namespace cef_framework {

// Negative delays mean now; very long ones are capped (ten years) so that due
// times cannot overflow.
inline int64 ClampDelay(int64 delay_ms) {
  constexpr int64 kMaxDelayMs = 10LL * 365 * 24 * 3600 * 1000;
  if (delay_ms < 0) return 0;
  return delay_ms > kMaxDelayMs ? kMaxDelayMs : delay_ms;
}

}  // namespace cef_framework
