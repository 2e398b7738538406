// GDK's key events as the framework's key events: the modifier flags and
// the Windows virtual key codes that clients compare.
#pragma once

#include <gdk/gdk.h>

#include "include/cef_keyboard_handler.h"

namespace cef_webkit {

// Shift 2, Control 4, Alt 8, Caps Lock 1, Super (Mod4) or Meta as Command 128,
// Num Lock 256.
uint32_t KeyModifiersFromGdk(guint state);
// 0 for keys without a code of their own.
int WindowsKeyCodeFromKeyval(guint keyval);
// A press is the raw key-down; a release the key-up.
CefKeyEvent KeyEventFromGdk(const GdkEventKey& event);

}  // namespace cef_webkit
