// The platform event under an NSEvent: its integer fields, as the system's
// input gives them (scroll point deltas).
#pragma once

#include <cstdint>

class NSEvent;

typedef const NSEvent* CGEventRef;

typedef enum : uint32_t {
  kCGScrollWheelEventPointDeltaAxis1 = 96,
  kCGScrollWheelEventPointDeltaAxis2 = 97,
} CGEventField;

// 0 for a field the event does not carry, or no event.
int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field);
