// Result codes of IOKit calls.
#pragma once

#include <cstdint>

typedef int IOReturn;

constexpr IOReturn kIOReturnSuccess = 0;
// The value does not fit a positive int; on two's complement the cast keeps the bits and gives
// -536870212.
constexpr IOReturn kIOReturnError = static_cast<IOReturn>(0xe00002bcU);
constexpr IOReturn kIOReturnBadArgument = static_cast<IOReturn>(0xe00002c2U);
constexpr IOReturn kIOReturnNotFound = static_cast<IOReturn>(0xe00002f0U);
