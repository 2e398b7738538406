/*
 * Translates GDK key events into the framework's key events. KeyEventFromGdk fills the event with
 * the help of the two lookups, one for the modifier bits and one for the key code, and takes the
 * character from the key value. The tables are constant and no state is kept between calls, so the
 * functions can be called in any order.
 */
#include "ui/KeyEvents.h"

#include <gdk/gdkkeysyms.h>

namespace cef_webkit {

namespace {

struct ModifierBit {
  guint gdk;
  uint32_t flag;
};

// Several GDK bits may lead to one flag. Super can arrive as both its own bit and Mod4, and the
// two still give a single Command flag because the flags are joined with OR.
constexpr ModifierBit kModifiers[] = {
    {GDK_LOCK_MASK, EVENTFLAG_CAPS_LOCK_ON},
    {GDK_SHIFT_MASK, EVENTFLAG_SHIFT_DOWN},
    {GDK_CONTROL_MASK, EVENTFLAG_CONTROL_DOWN},
    {GDK_MOD1_MASK, EVENTFLAG_ALT_DOWN},
    {GDK_SUPER_MASK, EVENTFLAG_COMMAND_DOWN},
    // The window system reports Super as the fourth modifier.
    {GDK_MOD4_MASK, EVENTFLAG_COMMAND_DOWN},
    {GDK_META_MASK, EVENTFLAG_COMMAND_DOWN},
    {GDK_MOD2_MASK, EVENTFLAG_NUM_LOCK_ON},
    {GDK_BUTTON1_MASK, EVENTFLAG_LEFT_MOUSE_BUTTON},
    {GDK_BUTTON2_MASK, EVENTFLAG_MIDDLE_MOUSE_BUTTON},
    {GDK_BUTTON3_MASK, EVENTFLAG_RIGHT_MOUSE_BUTTON},
};

struct KeyCode {
  guint keyval;
  int code;
};

// Both characters of a key share its code, so semicolon and colon are 0xBA. The pairs follow the
// US layout, where the question mark sits on the slash key.
constexpr KeyCode kKeyCodes[] = {
    {GDK_KEY_BackSpace, 0x08},  {GDK_KEY_Tab, 0x09},         {GDK_KEY_ISO_Left_Tab, 0x09},
    {GDK_KEY_Return, 0x0D},     {GDK_KEY_KP_Enter, 0x0D},    {GDK_KEY_Shift_L, 0x10},
    {GDK_KEY_Shift_R, 0x10},    {GDK_KEY_Control_L, 0x11},   {GDK_KEY_Control_R, 0x11},
    {GDK_KEY_Alt_L, 0x12},      {GDK_KEY_Alt_R, 0x12},       {GDK_KEY_Pause, 0x13},
    {GDK_KEY_Caps_Lock, 0x14},  {GDK_KEY_Escape, 0x1B},      {GDK_KEY_space, 0x20},
    {GDK_KEY_Page_Up, 0x21},    {GDK_KEY_Page_Down, 0x22},   {GDK_KEY_End, 0x23},
    {GDK_KEY_Home, 0x24},       {GDK_KEY_Left, 0x25},        {GDK_KEY_Up, 0x26},
    {GDK_KEY_Right, 0x27},      {GDK_KEY_Down, 0x28},        {GDK_KEY_Insert, 0x2D},
    {GDK_KEY_Delete, 0x2E},     {GDK_KEY_Super_L, 0x5B},     {GDK_KEY_Super_R, 0x5C},
    {GDK_KEY_Meta_L, 0x5B},     {GDK_KEY_Meta_R, 0x5C},      {GDK_KEY_semicolon, 0xBA},
    {GDK_KEY_colon, 0xBA},      {GDK_KEY_equal, 0xBB},       {GDK_KEY_plus, 0xBB},
    {GDK_KEY_comma, 0xBC},      {GDK_KEY_less, 0xBC},        {GDK_KEY_minus, 0xBD},
    {GDK_KEY_underscore, 0xBD}, {GDK_KEY_period, 0xBE},      {GDK_KEY_greater, 0xBE},
    {GDK_KEY_slash, 0xBF},      {GDK_KEY_question, 0xBF},    {GDK_KEY_grave, 0xC0},
    {GDK_KEY_asciitilde, 0xC0}, {GDK_KEY_bracketleft, 0xDB}, {GDK_KEY_braceleft, 0xDB},
    {GDK_KEY_backslash, 0xDC},  {GDK_KEY_bar, 0xDC},         {GDK_KEY_bracketright, 0xDD},
    {GDK_KEY_braceright, 0xDD}, {GDK_KEY_apostrophe, 0xDE},  {GDK_KEY_quotedbl, 0xDE},
};

// Shifted digits give their digit's key.
constexpr guint kShiftedDigits[] = {GDK_KEY_parenright,  GDK_KEY_exclam,    GDK_KEY_at,
                                    GDK_KEY_numbersign,  GDK_KEY_dollar,    GDK_KEY_percent,
                                    GDK_KEY_asciicircum, GDK_KEY_ampersand, GDK_KEY_asterisk,
                                    GDK_KEY_parenleft};

}  // namespace

// For example, Shift and Control held together are 1 | 4 = 5 in GDK and come out as 2 | 4 = 6.
// Bits that are not in the table are dropped.
uint32_t KeyModifiersFromGdk(guint state) {
  uint32_t flags = 0;
  for (const ModifierBit& bit : kModifiers) {
    if (state & bit.gdk) flags |= bit.flag;
  }
  return flags;
}

// Tries the runs of consecutive key values first and the tables after them. GDK_KEY_c and
// GDK_KEY_C both give 'A' + 2 = 'C', and GDK_KEY_F5 gives 0x70 + 4 = 0x74.
int WindowsKeyCodeFromKeyval(guint keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + static_cast<int>(keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + static_cast<int>(keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + static_cast<int>(keyval - GDK_KEY_0);
  // Keypad digits keep codes apart from the top row: keypad 3 is 0x63, while 3 is 0x33.
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
    return 0x60 + static_cast<int>(keyval - GDK_KEY_KP_0);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
    return 0x70 + static_cast<int>(keyval - GDK_KEY_F1);
  for (guint digit = 0; digit < 10; ++digit) {
    // The position in the table is the digit, so its order must stay: the percent sign is at index
    // 5 and gives '5'.
    if (kShiftedDigits[digit] == keyval) return '0' + static_cast<int>(digit);
  }
  for (const KeyCode& entry : kKeyCodes) {
    if (entry.keyval == keyval) return entry.code;
  }
  return 0;
}

CefKeyEvent KeyEventFromGdk(const GdkEventKey& event) {
  CefKeyEvent key;
  key.type = event.type == GDK_KEY_RELEASE ? KEYEVENT_KEYUP : KEYEVENT_RAWKEYDOWN;
  key.modifiers = KeyModifiersFromGdk(event.state);
  key.windows_key_code = WindowsKeyCodeFromKeyval(event.keyval);
  key.native_key_code = event.hardware_keycode;
  const gunichar character = gdk_keyval_to_unicode(event.keyval);
  // A character above 0xFFFF does not fit one char16_t and becomes 0 instead of being cut to a
  // wrong one. Keys that type nothing, such as F5, are 0 as well.
  key.character = character <= 0xFFFF ? static_cast<char16_t>(character) : 0;
  key.unmodified_character = key.character;
  return key;
}

}  // namespace cef_webkit
