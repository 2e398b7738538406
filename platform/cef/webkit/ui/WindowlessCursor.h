// The engine's cursor in a windowless browser. The engine sets the cursor
// the page asks for (links, text, the CSS cursor property) on the web view's
// window as a named cursor; each change reaches the render handler's
// OnCursorChange with the platform's cursor and its type, unless the browser
// has cursor changes disabled. UI thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "include/cef_browser.h"
#include "include/cef_render_handler.h"

namespace cef_webkit {

class WindowlessCursor {
 public:
  WindowlessCursor(CefBrowser* browser, GtkWidget* web_view,
                   CefRefPtr<CefRenderHandler> (*handler)(void*), void* handler_data);
  ~WindowlessCursor();
  WindowlessCursor(const WindowlessCursor&) = delete;
  WindowlessCursor& operator=(const WindowlessCursor&) = delete;

 private:
  static void OnRealize(GtkWidget* widget, gpointer self);
  static void OnCursorNotify(GObject* window, GParamSpec*, gpointer self);
  void Watch();
  void Report(GdkCursor* cursor);

  CefBrowser* browser_;
  GtkWidget* web_view_;
  CefRefPtr<CefRenderHandler> (*handler_)(void*);
  void* handler_data_;
  GdkWindow* window_ = nullptr;  // referenced while watched
  std::string shown_;
};

// The framework's cursor type and the platform's cursor (an NSCursor*) for
// a cursor name of the engine (CSS names: "pointer", "text" ...); the arrow
// for a name of none of them and for none at all.
cef_cursor_type_t CursorTypeForName(const std::string& name);
CefCursorHandle CursorHandleForType(cef_cursor_type_t type);

}  // namespace cef_webkit
