// The system's quit signals (SIGTERM, SIGINT) as a quit of the application.
// Main thread only: the run loop delivers the signals there.
#pragma once

namespace platform {

// Catches the quit signals and lets them through on the main thread (a
// program that blocked them early gets what arrived meanwhile). Each one
// asks NSApp to terminate; when the windows are still there after a grace
// period, or on a second signal, the program ends without them.
void RouteQuitSignals();

}  // namespace platform
