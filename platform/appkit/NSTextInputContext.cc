/*
 * Turns key presses into text for a client. handleEvent first offers the key to a GTK input
 * method, which may answer through OnCommit with finished text or through OnPreeditChanged with
 * text still being composed. A key it does not take is inserted as the event's own characters, if
 * those are text. Without a native display there is no input method, and only that second way
 * remains.
 */
#include "AppKit/NSTextInputContext.h"

#include <gtk/gtk.h>

#include "AppKit/NSEvent.h"
#include "NativeDisplay.h"

namespace {

// Keys with Command or Control held are commands, not text; characters
// below the space and the private-use function keys are not text either.
bool IsText(const NSEvent* event) {
  if (event->modifierFlags() & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) {
    return false;
  }
  if (event->characters().empty()) return false;
  // One unsuitable unit rejects the whole string.
  for (char16_t unit : event->characters()) {
    if (unit < 0x20 || unit == 0x7F || (unit >= 0xF700 && unit <= 0xF8FF)) return false;
  }
  return true;
}

std::u16string Utf16(const char* utf8) {
  glong count = 0;
  // The count is in UTF-16 units, so a character outside the basic plane counts as two. Invalid
  // UTF-8 gives null and thus an empty string.
  gunichar2* units = g_utf8_to_utf16(utf8, -1, nullptr, &count, nullptr);
  if (units == nullptr) return std::u16string();
  std::u16string out(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(count));
  g_free(units);
  return out;
}

struct NamedKey {
  uint16_t key_code;
  guint keyval;
};
// These keys are matched by code before the characters are looked at, since Return, Tab and Escape
// produce control characters that Keyval would turn into 0.
const NamedKey kNamedKeys[] = {
    {36, GDK_KEY_Return}, {48, GDK_KEY_Tab},    {49, GDK_KEY_space},
    {51, GDK_KEY_BackSpace}, {53, GDK_KEY_Escape},
};

guint Keyval(const NSEvent* event) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.key_code == event->keyCode()) return key.keyval;
  }
  // Modifiers travel separately in the state, so the characters without them are preferred.
  const std::u16string& text = event->charactersIgnoringModifiers().empty()
                                   ? event->characters()
                                   : event->charactersIgnoringModifiers();
  // 0 means that no key symbol fits. Only the first unit is used, and half of a surrogate pair is
  // not a character.
  if (text.empty() || text[0] < 0x20 || (text[0] >= 0xD800 && text[0] <= 0xDFFF)) return 0;
  return gdk_unicode_to_keyval(text[0]);
}

// Command has no counterpart here, so the input method does not see it.
guint State(const NSEvent* event) {
  guint state = 0;
  if (event->modifierFlags() & NSEventModifierFlagShift) state |= GDK_SHIFT_MASK;
  if (event->modifierFlags() & NSEventModifierFlagControl) state |= GDK_CONTROL_MASK;
  if (event->modifierFlags() & NSEventModifierFlagOption) state |= GDK_MOD1_MASK;
  if (event->modifierFlags() & NSEventModifierFlagCapsLock) state |= GDK_LOCK_MASK;
  return state;
}

}  // namespace

NSTextInputContext::~NSTextInputContext() {
  if (im_ != nullptr) {
    // The handlers carry this object as their data and must go before it does.
    g_signal_handlers_disconnect_by_data(im_, this);
    g_object_unref(im_);
  }
  if (client_ != nullptr) client_->release();
}

NSTextInputContext* NSTextInputContext::initWithClient(NSTextInputClient* client) {
  // The client is retained here and released in the destructor.
  if (client != nullptr) client_ = static_cast<NSTextInputClient*>(client->retain());
  if (platform::OpenNativeDisplay()) {
    GtkIMContext* im = gtk_im_context_simple_new();
    g_signal_connect(im, "commit", G_CALLBACK(OnCommit), this);
    g_signal_connect(im, "preedit-changed", G_CALLBACK(OnPreeditChanged), this);
    im_ = im;
  }
  return this;
}

void NSTextInputContext::OnCommit(void*, const char* text, void* self) {
  auto* context = static_cast<NSTextInputContext*>(self);
  if (context->client_ == nullptr || text == nullptr) return;
  // NSNotFound as the location means that no particular range is to be replaced.
  context->client_->insertText_replacementRange(Utf16(text), NSMakeRange(NSNotFound, 0));
}

void NSTextInputContext::OnPreeditChanged(void* im, void* self) {
  auto* context = static_cast<NSTextInputContext*>(self);
  if (context->client_ == nullptr) return;
  gchar* text = nullptr;
  gint cursor = 0;
  gtk_im_context_get_preedit_string(GTK_IM_CONTEXT(im), &text, nullptr, &cursor);
  const std::u16string marked = Utf16(text ? text : "");
  g_free(text);
  // An empty preedit only matters while the client still shows marked text.
  if (marked.empty() && !context->client_->hasMarkedText()) return;
  // Empty text gets here only to clear marked text that the client still shows.
  context->client_->setMarkedText_selectedRange_replacementRange(
      marked, NSMakeRange(static_cast<NSUInteger>(cursor), 0), NSMakeRange(NSNotFound, 0));
}

BOOL NSTextInputContext::handleEvent(NSEvent* event) {
  if (client_ == nullptr || event == nullptr || event->type() != NSEventTypeKeyDown) return NO;
  const guint keyval = Keyval(event);
  if (im_ != nullptr && keyval != 0) {
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    GdkWindow* root = gdk_get_default_root_window();
    // gdk_event_free drops a reference to the window, so the event needs one of its own.
    key->key.window = root ? GDK_WINDOW(g_object_ref(root)) : nullptr;
    key->key.send_event = TRUE;
    key->key.time = GDK_CURRENT_TIME;
    key->key.keyval = keyval;
    key->key.state = State(event);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // Input methods may look at the hardware key as well; the first key that produces the symbol
    // is used, and without one the fields keep their initial values.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          keyval, &keys, &count) &&
        count > 0) {
      key->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      key->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    // Freed together with the event, so it must be allocated by GLib and not be a literal.
    key->key.string = g_strdup("");
    // The signals fire inside this call, so text completed by the key has reached the client by
    // the time it returns.
    const gboolean taken = gtk_im_context_filter_keypress(GTK_IM_CONTEXT(im_), &key->key);
    gdk_event_free(key);
    if (taken) return YES;
  }
  // NO leaves commands and function keys to the caller.
  if (!IsText(event)) return NO;
  client_->insertText_replacementRange(event->characters(), NSMakeRange(NSNotFound, 0));
  return YES;
}
