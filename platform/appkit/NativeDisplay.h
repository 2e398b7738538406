// The connection to the user's display. Main thread.
#pragma once

namespace platform {

// Opens GTK on the default display the first time it is called; later calls
// answer the first outcome. True when a display is open.
bool OpenNativeDisplay();

// True once OpenNativeDisplay has opened a display.
bool NativeDisplayIsOpen();

// Any thread. PLATFORM_UNATTENDED=1: nobody sits at the screen (tests).
bool IsUnattended();

}  // namespace platform
