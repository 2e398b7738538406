// Umbrella header of the CoreFoundation stand-in.
#pragma once

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFPreferences.h"
#include "CoreFoundation/CFRunLoop.h"
#include "CoreFoundation/CFString.h"
