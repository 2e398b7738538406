// Umbrella header of the AppKit stand-in.
#pragma once

#include "AppKit/NSApplication.h"
#include "AppKit/NSApplicationDelegate.h"
#include "AppKit/NSEvent.h"
#include "Foundation/Foundation.h"
