// The GtkWindow that shows one NSWindow. The window model stays the source of
// truth: after each change the model calls Sync, and the widget asks GTK for
// whatever differs from what it asked before. What a user does to the
// GtkWindow (its close button, a resize through the window manager) goes back
// through the model's own paths, the ones the control socket's window actions
// take. Main thread only.
#pragma once

#include <string>
#include <vector>

class NSWindow;
typedef struct _GtkWidget GtkWidget;

namespace platform {

class WindowWidget {
 public:
  // Null when no display can be opened.
  static WindowWidget* Create(NSWindow* window);
  // The widget of `window`, or null.
  static WindowWidget* Of(NSWindow* window);
  ~WindowWidget();

  WindowWidget(const WindowWidget&) = delete;
  WindowWidget& operator=(const WindowWidget&) = delete;

  GtkWidget* window() const { return window_; }
  // The GtkLayout below the menu bar that holds the content view's widget.
  GtkWidget* content_area() const { return content_area_; }

  // Brings GTK to the model's state.
  void Sync();
  // Builds the menu bar anew from the application's main menu.
  void RebuildMenuBar();

  // The state changes asked of GTK so far, oldest first ("iconify",
  // "deiconify", "maximize", "unmaximize", "fullscreen", "unfullscreen",
  // "present").
  const std::vector<std::string>& requests() const { return requests_; }

  // GTK's side; public for the signal handlers.
  void HandleDelete();
  void HandleConfigure(int width, int height);
  void HandleIconified(bool iconified);
  void ApplyFunctions();

 private:
  struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size& other) const {
      return width == other.width && height == other.height;
    }
    bool operator!=(const Size& other) const { return !(*this == other); }
  };

  explicit WindowWidget(NSWindow* window);
  bool Shown() const;
  int MenuBarHeight() const;
  void SyncStyle();
  void SyncMenuBar();
  void SyncHints();
  void SyncGeometry();
  void SyncLook();
  void SyncVisibility();
  void SyncStates();
  void Request(const char* what);

  NSWindow* const owner_;
  GtkWidget* window_ = nullptr;
  GtkWidget* menu_holder_ = nullptr;  // keeps the bar from widening the window
  GtkWidget* menu_bar_ = nullptr;
  GtkWidget* content_area_ = nullptr;
  void* css_ = nullptr;  // the GtkCssProvider of the background colour

  // What GTK was last asked for.
  std::string title_;
  unsigned long style_ = ~0UL;
  bool menu_shown_ = false;
  Size position_{-1, -1};
  Size size_;
  bool awaiting_size_ = false;  // size_ asked for, not yet configured
  long long asked_at_us_ = 0;
  std::vector<int> hints_;
  std::string css_text_;
  double opacity_ = 1;
  bool keep_above_ = false;
  bool shown_ = false;
  bool iconified_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool key_ = false;
  bool syncing_ = false;
  std::vector<std::string> requests_;
};

}  // namespace platform
