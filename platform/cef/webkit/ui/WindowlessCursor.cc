/*
 * Tells the client's render handler when the engine changes the cursor of a web view. It listens
 * for the cursor property of the view's window, turns the cursor object back into a name, and maps
 * that name to a framework type and a platform cursor. The window exists only once the view is
 * realized and can be replaced, so the watch moves along with each realize. The last reported name
 * is kept to drop repeats.
 */
#include "ui/WindowlessCursor.h"

#include "AppKit/NSCursor.h"

namespace cef_webkit {

namespace {

// The engine's cursor names and the framework's types.
struct NamedCursor {
  const char* name;
  cef_cursor_type_t type;
};
const NamedCursor kNamedCursors[] = {
    {"default", CT_POINTER},   {"pointer", CT_HAND},     {"text", CT_IBEAM},
    {"vertical-text", CT_IBEAM}, {"crosshair", CT_CROSS}, {"wait", CT_WAIT},
    {"progress", CT_WAIT},     {"help", CT_HELP},
};

// The display keeps one cursor object per name, so the engine's cursor is
// known by the object it set.
std::string NameOf(GdkCursor* cursor) {
  if (cursor == nullptr) return std::string();
  GdkDisplay* display = gdk_cursor_get_display(cursor);
  for (const NamedCursor& entry : kNamedCursors) {
    GdkCursor* named = gdk_cursor_new_from_name(display, entry.name);
    // The lookup returns a reference of its own, released once the pointers are compared. Only
    // identity counts, so the object is not used afterwards.
    const bool same = named == cursor;
    if (named != nullptr) g_object_unref(named);
    if (same) return entry.name;
  }
  // All cursors outside the table share this name, so a change from one of them to another is not
  // reported.
  return "unknown";
}

}  // namespace

cef_cursor_type_t CursorTypeForName(const std::string& name) {
  for (const NamedCursor& entry : kNamedCursors) {
    if (name == entry.name) return entry.type;
  }
  // Names outside the table, "unknown" among them, show as the ordinary arrow.
  return CT_POINTER;
}

CefCursorHandle CursorHandleForType(cef_cursor_type_t type) {
  switch (type) {
    case CT_HAND:
      return NSCursor::pointingHandCursor();
    case CT_IBEAM:
      return NSCursor::IBeamCursor();
    case CT_CROSS:
      return NSCursor::crosshairCursor();
    case CT_WAIT:
      return NSCursor::SharedCursorWithShape("wait");
    case CT_HELP:
      return NSCursor::SharedCursorWithShape("help");
    case CT_POINTER:
      break;
  }
  return NSCursor::arrowCursor();
}

WindowlessCursor::WindowlessCursor(CefBrowser* browser, GtkWidget* web_view,
                                   CefRefPtr<CefRenderHandler> (*handler)(void*),
                                   void* handler_data)
    : browser_(browser), web_view_(web_view), handler_(handler), handler_data_(handler_data) {
  g_signal_connect(web_view_, "realize", G_CALLBACK(OnRealize), this);
  // A view that is already realized will not send the signal for its present window, so the watch
  // starts at once.
  if (gtk_widget_get_realized(web_view_)) Watch();
}

WindowlessCursor::~WindowlessCursor() {
  // Both objects can outlive this one and their handlers carry its bare pointer, so they are
  // disconnected first.
  g_signal_handlers_disconnect_by_data(web_view_, this);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_unref(window_);
  }
}

void WindowlessCursor::OnRealize(GtkWidget*, gpointer self) {
  static_cast<WindowlessCursor*>(self)->Watch();
}

void WindowlessCursor::Watch() {
  GdkWindow* window = gtk_widget_get_window(web_view_);
  // Keeps a second realize with the same window from connecting the handler twice.
  if (window == nullptr || window == window_) return;
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_unref(window_);
  }
  // The reference keeps the old window valid until its handler is disconnected, even if the view
  // has dropped it.
  window_ = GDK_WINDOW(g_object_ref(window));
  g_signal_connect(window_, "notify::cursor", G_CALLBACK(OnCursorNotify), this);
}

void WindowlessCursor::OnCursorNotify(GObject* window, GParamSpec*, gpointer self) {
  static_cast<WindowlessCursor*>(self)->Report(gdk_window_get_cursor(GDK_WINDOW(window)));
}

void WindowlessCursor::Report(GdkCursor* cursor) {
  std::string name = NameOf(cursor);
  if (name.empty()) name = "default";
  if (name == shown_) return;
  if (browser_->GetHost()->IsMouseCursorChangeDisabled()) return;
  CefRefPtr<CefRenderHandler> handler = handler_(handler_data_);
  if (!handler) return;
  // Set only when the client is really told. A change skipped above, while cursor changes are
  // disabled or no handler exists, is thus not taken for shown: if "text" is skipped, the next
  // notification with "text" still reports it.
  shown_ = name;
  const cef_cursor_type_t type = CursorTypeForName(name);
  // Every type here is one of the platform's own cursors: no custom image.
  handler->OnCursorChange(browser_, CursorHandleForType(type), type, CefCursorInfo());
}

}  // namespace cef_webkit
