/*
 * Lets the host drive the engine's text composition through a GObject subclass of WebKit's input
 * method context. SetComposition and Commit change the state held in the context and emit its
 * signals, and the engine reads the composed text back through GetPreedit. Finish and Cancel are
 * both forms of Commit. State is stored before the signal that announces it, since a listener may
 * read it at once.
 */
#include "ui/WindowlessInputMethod.h"

#include <string>

namespace cef_webkit {

namespace {

// The context object: the composed text and where the caret is in it.
struct VantirImeContext {
  // Has to stay the first member: Self and Finalize cast between the parent and this struct.
  WebKitInputMethodContext parent;
  // Held by pointer because GObject allocates the instance without running C++ constructors; init
  // creates it and Finalize deletes it.
  std::string* preedit;
  unsigned cursor;
  bool composing;
  // Owned by WindowlessInputMethod, which nulls it when destroyed, as the engine may hold the
  // context longer.
  std::function<void(int, int, int, int)>* cursor_area;
};

struct VantirImeContextClass {
  WebKitInputMethodContextClass parent_class;
};

GType vantir_ime_context_get_type();
G_DEFINE_TYPE(VantirImeContext, vantir_ime_context, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

VantirImeContext* Self(WebKitInputMethodContext* context) {
  return reinterpret_cast<VantirImeContext*>(context);
}

// Text and list pass to the caller, who may give null for what it does not want. One underline
// covers the whole text, counted in characters: "né" is 3 bytes but gets the range 0 to 2.
void GetPreedit(WebKitInputMethodContext* context, gchar** text, GList** underlines,
                guint* cursor_offset) {
  VantirImeContext* self = Self(context);
  if (text) *text = g_strdup(self->preedit->c_str());
  if (underlines) {
    *underlines = nullptr;
    const glong length = g_utf8_strlen(self->preedit->c_str(), -1);
    if (length > 0) {
      *underlines = g_list_append(
          nullptr, webkit_input_method_underline_new(0, static_cast<guint>(length)));
    }
  }
  if (cursor_offset) *cursor_offset = self->cursor;
}

// Keys are the page's: this input method composes only what the host sends.
gboolean FilterKeyEvent(WebKitInputMethodContext*, GdkEventKey*) { return FALSE; }

void NotifyCursorArea(WebKitInputMethodContext* context, int x, int y, int width, int height) {
  VantirImeContext* self = Self(context);
  if (self->cursor_area && *self->cursor_area) (*self->cursor_area)(x, y, width, height);
}

void Finalize(GObject* object) {
  VantirImeContext* self = reinterpret_cast<VantirImeContext*>(object);
  delete self->preedit;
  G_OBJECT_CLASS(vantir_ime_context_parent_class)->finalize(object);
}

void vantir_ime_context_class_init(VantirImeContextClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  WebKitInputMethodContextClass* ime = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
  ime->get_preedit = GetPreedit;
  ime->filter_key_event = FilterKeyEvent;
  ime->notify_cursor_area = NotifyCursorArea;
}

void vantir_ime_context_init(VantirImeContext* self) {
  self->preedit = new std::string;
  self->cursor = 0;
  self->composing = false;
  self->cursor_area = nullptr;
}

}  // namespace

WindowlessInputMethod::WindowlessInputMethod(std::function<void(int, int, int, int)> cursor_area)
    : context_(WEBKIT_INPUT_METHOD_CONTEXT(g_object_new(vantir_ime_context_get_type(), nullptr))) {
  Self(context_)->cursor_area = new std::function<void(int, int, int, int)>(std::move(cursor_area));
}

WindowlessInputMethod::~WindowlessInputMethod() {
  delete Self(context_)->cursor_area;
  Self(context_)->cursor_area = nullptr;
  g_object_unref(context_);
}

bool WindowlessInputMethod::composing() const { return Self(context_)->composing; }

// Text that is not valid UTF-8 is ignored and leaves the composition as it was. A cursor past the
// end is moved to it: 5 in "né" becomes 2.
void WindowlessInputMethod::SetComposition(const std::string& text, unsigned cursor) {
  VantirImeContext* self = Self(context_);
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return;
  if (!self->composing) {
    self->composing = true;
    g_signal_emit_by_name(context_, "preedit-started");
  }
  *self->preedit = text;
  const glong length = g_utf8_strlen(text.c_str(), -1);
  self->cursor = cursor > static_cast<unsigned>(length) ? static_cast<unsigned>(length) : cursor;
  g_signal_emit_by_name(context_, "preedit-changed");
}

// Without a composition only "committed" is emitted, and for empty text nothing at all.
void WindowlessInputMethod::Commit(const std::string& text) {
  VantirImeContext* self = Self(context_);
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return;
  // The committed text confirms a composition in one step: the page sees
  // its end with that text.
  self->preedit->clear();
  self->cursor = 0;
  if (!text.empty()) g_signal_emit_by_name(context_, "committed", text.c_str());
  if (self->composing) {
    if (text.empty()) g_signal_emit_by_name(context_, "preedit-changed");
    // Cleared before the signal, so a listener that asks composing() gets false.
    self->composing = false;
    g_signal_emit_by_name(context_, "preedit-finished");
  }
}

// Passes a copy, because Commit clears the preedit before it emits the text.
void WindowlessInputMethod::Finish() { Commit(std::string(*Self(context_)->preedit)); }

void WindowlessInputMethod::Cancel() { Commit(std::string()); }

}  // namespace cef_webkit
