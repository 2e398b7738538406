// Hooks of the AppKit stand-in for tests and drivers; not part of the
// platform API.
#pragma once

class NSEvent;

namespace platform {

// Any thread. Posts `event` (retained until delivered) to the main loop,
// where NSApp->sendEvent receives it; dropped when there is no NSApp.
void PostApplicationEvent(NSEvent* event);

// Main thread. Releases NSApp so a test can create another shared
// application. The quit signals stay routed and do nothing without NSApp.
void ResetSharedApplicationForTesting();

}  // namespace platform
