// Power assertions. Nothing is really kept awake here: each create and
// release is recorded in platform::PlatformJournal as
// {"kind":"power_assertion","type":T,"name":N,"on":true|false,"id":n}.
#pragma once

#include <cstdint>

#include "CoreFoundation/CFString.h"
#include "IOKit/IOReturn.h"

typedef std::uint32_t IOPMAssertionID;
typedef std::uint32_t IOPMAssertionLevel;

constexpr IOPMAssertionLevel kIOPMAssertionLevelOff = 0;
constexpr IOPMAssertionLevel kIOPMAssertionLevelOn = 255;

#define kIOPMAssertionTypePreventUserIdleDisplaySleep CFSTR("PreventUserIdleDisplaySleep")
#define kIOPMAssertionTypeNoDisplaySleep kIOPMAssertionTypePreventUserIdleDisplaySleep

// kIOReturnBadArgument for a null type, name or id, an unknown type or a
// level other than on or off; *assertion_id is then left alone.
IOReturn IOPMAssertionCreateWithName(CFStringRef assertion_type, IOPMAssertionLevel level,
                                     CFStringRef name, IOPMAssertionID* assertion_id);
// kIOReturnNotFound for an id that is not held.
IOReturn IOPMAssertionRelease(IOPMAssertionID assertion_id);
