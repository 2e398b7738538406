// GDK's key events as the framework's: the flags and key codes clients
// compare, for the keys and modifier states they look for.
#include <gdk/gdkkeysyms.h>

#include <string>

#include "gtest/gtest.h"
#include "ui/KeyEvents.h"

namespace cef_webkit {
namespace {

// One GDK event and the framework event it must become. The expected modifiers are a sum of flags:
// shift 2, control 4 and alt 8 make the 14 of the developer rows, caps lock adds 1, command 128,
// and num lock is 256.
struct KeyCase {
  const char* name;
  GdkEventType type;
  guint keyval;
  guint state;
  cef_key_event_type_t expected_type;
  uint32_t expected_modifiers;
  int expected_code;
};

// GDK reports Alt as MOD1, so this is Ctrl+Shift+Alt.
constexpr guint kDeveloper = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;

// The last column is a Windows virtual-key code, which names the key and not the character: both
// cases of a letter give 'A', and the exclamation mark gives '1', the key it shares. Function keys
// count up from F1 at 0x70, so F12 is 0x70 + 11 = 0x7B. A key without such a code gives 0.
const KeyCase kCases[] = {
    {"developer F12", GDK_KEY_PRESS, GDK_KEY_F12, kDeveloper, KEYEVENT_RAWKEYDOWN, 14, 0x7B},
    {"developer F11", GDK_KEY_PRESS, GDK_KEY_F11, kDeveloper, KEYEVENT_RAWKEYDOWN, 14, 0x7A},
    {"caps lock adds 1", GDK_KEY_PRESS, GDK_KEY_F12, kDeveloper | GDK_LOCK_MASK,
     KEYEVENT_RAWKEYDOWN, 15, 0x7B},
    {"super is command", GDK_KEY_PRESS, GDK_KEY_F12, kDeveloper | GDK_SUPER_MASK,
     KEYEVENT_RAWKEYDOWN, 142, 0x7B},
    {"mod4 is command", GDK_KEY_PRESS, GDK_KEY_F12, kDeveloper | GDK_MOD4_MASK,
     KEYEVENT_RAWKEYDOWN, 142, 0x7B},
    {"meta is command", GDK_KEY_PRESS, GDK_KEY_F12, GDK_META_MASK, KEYEVENT_RAWKEYDOWN, 128, 0x7B},
    {"release", GDK_KEY_RELEASE, GDK_KEY_F12, kDeveloper, KEYEVENT_KEYUP, 14, 0x7B},
    {"plain F1", GDK_KEY_PRESS, GDK_KEY_F1, 0, KEYEVENT_RAWKEYDOWN, 0, 0x70},
    {"lower-case letter", GDK_KEY_PRESS, GDK_KEY_a, 0, KEYEVENT_RAWKEYDOWN, 0, 'A'},
    {"upper-case letter", GDK_KEY_PRESS, GDK_KEY_A, GDK_SHIFT_MASK, KEYEVENT_RAWKEYDOWN, 2, 'A'},
    {"digit", GDK_KEY_PRESS, GDK_KEY_7, 0, KEYEVENT_RAWKEYDOWN, 0, '7'},
    {"shifted digit", GDK_KEY_PRESS, GDK_KEY_exclam, GDK_SHIFT_MASK, KEYEVENT_RAWKEYDOWN, 2, '1'},
    {"keypad digit", GDK_KEY_PRESS, GDK_KEY_KP_3, GDK_MOD2_MASK, KEYEVENT_RAWKEYDOWN, 256, 0x63},
    {"enter", GDK_KEY_PRESS, GDK_KEY_Return, GDK_CONTROL_MASK, KEYEVENT_RAWKEYDOWN, 4, 0x0D},
    {"escape", GDK_KEY_PRESS, GDK_KEY_Escape, GDK_MOD1_MASK, KEYEVENT_RAWKEYDOWN, 8, 0x1B},
    {"arrow", GDK_KEY_PRESS, GDK_KEY_Left, 0, KEYEVENT_RAWKEYDOWN, 0, 0x25},
    {"punctuation", GDK_KEY_PRESS, GDK_KEY_slash, 0, KEYEVENT_RAWKEYDOWN, 0, 0xBF},
    {"no code of its own", GDK_KEY_PRESS, GDK_KEY_eacute, 0, KEYEVENT_RAWKEYDOWN, 0, 0},
};

TEST(KeyEventsTest, GdkKeysBecomeFrameworkKeys) {
  for (const KeyCase& c : kCases) {
    GdkEventKey event{};
    event.type = c.type;
    event.keyval = c.keyval;
    event.state = c.state;
    // The same raw code for every row, to show that it passes through unchanged whatever the key
    // is.
    event.hardware_keycode = 42;
    const CefKeyEvent key = KeyEventFromGdk(event);
    EXPECT_EQ(c.expected_type, key.type) << c.name;
    EXPECT_EQ(c.expected_modifiers, key.modifiers) << c.name;
    EXPECT_EQ(c.expected_code, key.windows_key_code) << c.name;
    EXPECT_EQ(42, key.native_key_code) << c.name;
  }
}

// The character comes from the keyval alone, as no other field but the event type is set. For é
// the keyval equals its Latin-1 code, 0xE9; a function key stands for no character and gives 0.
TEST(KeyEventsTest, CharacterIsTheKeysOwn) {
  GdkEventKey event{};
  event.type = GDK_KEY_PRESS;
  event.keyval = GDK_KEY_eacute;
  EXPECT_EQ(char16_t{0xE9}, KeyEventFromGdk(event).character);
  event.keyval = GDK_KEY_F12;
  EXPECT_EQ(char16_t{0}, KeyEventFromGdk(event).character);
}

}  // namespace
}  // namespace cef_webkit
