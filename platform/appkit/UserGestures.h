// The user's gestures behind the hooks of AppKitTesting.h, for the platform's
// own callers: GTK's events on the real widgets take the same paths as the
// control socket, without counting as a driver of the process.
#pragma once

#include <string>

#include "Foundation/NSGeometry.h"

class NSMenuItem;
class NSWindow;

namespace platform {

bool ClickCloseButton(NSWindow* window, std::string* error);
bool ResizeWindow(NSWindow* window, NSSize frame_size, std::string* error);
bool ChooseMenuItem(NSMenuItem* item, std::string* error);

// Any thread. Whether MarkProcessDriven (AppKitTesting.h) was called.
bool IsDrivenProcess();

}  // namespace platform
