#include "WindowWidget.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "AppKit/NSApplication.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSMenu.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSString.h"
#include "MenuBar.h"
#include "NativeDisplay.h"
#include "PlatformLog.h"
#include "UserGestures.h"

namespace platform {

namespace {

int Round(CGFloat value) { return static_cast<int>(std::lround(value)); }

// Sizes beyond this are the model's "unlimited".
constexpr CGFloat kLargest = 1 << 20;

// How long GTK's answer to a resize is waited for.
constexpr long long kAnswerWaitUs = 1000 * 1000;

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WindowWidget*>(data)->HandleDelete();
  return TRUE;  // the model decides; GTK never destroys the window itself
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  static_cast<WindowWidget*>(data)->HandleConfigure(event->width, event->height);
  return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
    static_cast<WindowWidget*>(data)->HandleIconified(
        (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  return FALSE;
}

void OnRealize(GtkWidget*, gpointer data) { static_cast<WindowWidget*>(data)->ApplyFunctions(); }

// A window without a colour of its own is white, as the model answers.
std::string CssOf(const NSColor* color) {
  char text[128];
  if (color == nullptr) return "window { background-color: rgb(255,255,255); }";
  std::snprintf(text, sizeof(text), "window { background-color: rgba(%d,%d,%d,%.3f); }",
                Round(color->redComponent() * 255), Round(color->greenComponent() * 255),
                Round(color->blueComponent() * 255), color->alphaComponent());
  return text;
}

}  // namespace

WindowWidget* WindowWidget::Create(NSWindow* window) {
  if (!OpenNativeDisplay()) return nullptr;
  return new WindowWidget(window);
}

WindowWidget* WindowWidget::Of(NSWindow* window) {
  return window != nullptr ? window->widget_ : nullptr;
}

WindowWidget::WindowWidget(NSWindow* window) : owner_(window) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // A menu bar wider than the window is cut, never widening the window.
  menu_holder_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(menu_holder_), GTK_POLICY_EXTERNAL,
                                 GTK_POLICY_NEVER);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(menu_holder_), TRUE);
  gtk_box_pack_start(GTK_BOX(column), menu_holder_, FALSE, FALSE, 0);
  // A layout asks for no size of its own, so a user may shrink the window.
  content_area_ = gtk_layout_new(nullptr, nullptr);
  gtk_box_pack_start(GTK_BOX(column), content_area_, TRUE, TRUE, 0);
  gtk_widget_show(content_area_);
  gtk_widget_show(column);
  gtk_container_add(GTK_CONTAINER(window_), column);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_, "realize", G_CALLBACK(OnRealize), this);
}

WindowWidget::~WindowWidget() {
  g_signal_handlers_disconnect_by_data(window_, this);
  if (css_ != nullptr) g_object_unref(css_);
  gtk_widget_destroy(window_);
}

bool WindowWidget::Shown() const { return owner_->on_screen_ && !owner_->closed_; }

int WindowWidget::MenuBarHeight() const {
  if (!menu_shown_) return 0;
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(menu_holder_, &minimum, &natural);
  return std::max(minimum, natural);
}

void WindowWidget::Sync() {
  // GTK's answers (a configure event) may come back into the model.
  if (syncing_) return;
  syncing_ = true;
  const std::string title = owner_->title_ != nullptr ? owner_->title_->stdString() : "";
  if (title != title_) {
    title_ = title;
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  }
  SyncStyle();
  SyncMenuBar();
  SyncHints();
  SyncGeometry();
  SyncLook();
  SyncStates();
  SyncVisibility();
  syncing_ = false;
}

void WindowWidget::SyncStyle() {
  const NSWindowStyleMask style = owner_->styleMask() & ~NSWindowStyleMaskFullScreen;
  if (style == style_) return;
  style_ = style;
  gtk_window_set_decorated(GTK_WINDOW(window_), (style & NSWindowStyleMaskTitled) != 0);
  gtk_window_set_deletable(GTK_WINDOW(window_), (style & NSWindowStyleMaskClosable) != 0);
  gtk_window_set_resizable(GTK_WINDOW(window_), (style & NSWindowStyleMaskResizable) != 0);
  ApplyFunctions();
}

// What the window manager offers on the frame.
void WindowWidget::ApplyFunctions() {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk == nullptr) return;
  const NSWindowStyleMask style = owner_->styleMask();
  int functions = GDK_FUNC_MOVE;
  if (style & NSWindowStyleMaskResizable) functions |= GDK_FUNC_RESIZE | GDK_FUNC_MAXIMIZE;
  if (style & NSWindowStyleMaskMiniaturizable) functions |= GDK_FUNC_MINIMIZE;
  if (style & NSWindowStyleMaskClosable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(functions));
}

// The application's menu bar sits in titled windows; a frameless window
// shows nothing but its content.
void WindowWidget::SyncMenuBar() {
  const bool wanted = menu_bar_ != nullptr && (owner_->styleMask() & NSWindowStyleMaskTitled) &&
                      !owner_->IsFullScreen();
  if (wanted == menu_shown_) return;
  menu_shown_ = wanted;
  gtk_widget_set_visible(menu_holder_, wanted);
  size_ = Size();  // the window's height changes with it
}

void WindowWidget::RebuildMenuBar() {
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(menu_holder_))) gtk_widget_destroy(old);
  menu_bar_ = nullptr;
  NSMenu* menu = NSApp != nullptr ? NSApp->mainMenu() : nullptr;
  if (menu != nullptr && menu->numberOfItems() > 0) {
    menu_bar_ = BuildMenuBar(menu);
    GtkWidget* viewport = gtk_viewport_new(nullptr, nullptr);
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    gtk_container_add(GTK_CONTAINER(viewport), menu_bar_);
    gtk_container_add(GTK_CONTAINER(menu_holder_), viewport);
    gtk_widget_show_all(viewport);
  }
  size_ = Size();
  Sync();
}

void WindowWidget::SyncHints() {
  const int bar = MenuBarHeight();
  const NSRect min_content = owner_->contentRectForFrameRect(
      NSRect{NSZeroPoint, owner_->minSize()});
  const NSSize content_min = owner_->contentMinSize();
  const int min_width = Round(std::max(min_content.size.width, content_min.width));
  const int min_height = Round(std::max(min_content.size.height, content_min.height)) + bar;
  const NSRect max_content = owner_->contentRectForFrameRect(
      NSRect{NSZeroPoint, owner_->maxSize()});
  const NSSize content_max = owner_->contentMaxSize();
  const CGFloat max_width = std::min(max_content.size.width, content_max.width);
  const CGFloat max_height = std::min(max_content.size.height, content_max.height);
  const bool limited = max_width < kLargest && max_height < kLargest;
  const std::vector<int> hints = {min_width, min_height, limited ? Round(max_width) : -1,
                                  limited ? Round(max_height) + bar : -1};
  if (hints == hints_) return;
  hints_ = hints;
  GdkGeometry geometry{};
  geometry.min_width = std::max(1, min_width);
  geometry.min_height = std::max(1, min_height);
  int mask = GDK_HINT_MIN_SIZE;
  if (limited) {
    geometry.max_width = std::max(geometry.min_width, hints[2]);
    geometry.max_height = std::max(geometry.min_height, hints[3]);
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry,
                                static_cast<GdkWindowHints>(mask));
}

// The frame's top left corner in the screen's top-left coordinates; the GTK
// window is the content rect with the menu bar above it.
void WindowWidget::SyncGeometry() {
  const NSRect frame = owner_->frame();
  const NSRect content = owner_->contentRectForFrameRect(frame);
  const CGFloat screen_height = NSScreen::mainScreen()->frame().size.height;
  const Size position{Round(frame.origin.x), Round(screen_height - NSMaxY(frame))};
  if (position != position_) {
    position_ = position;
    gtk_window_move(GTK_WINDOW(window_), position.width, position.height);
  }
  const Size content_size{std::max(1, Round(content.size.width)),
                          std::max(1, Round(content.size.height))};
  gtk_layout_set_size(GTK_LAYOUT(content_area_), content_size.width, content_size.height);
  // A fixed-size window is as large as what it asks for.
  const bool resizable = (owner_->styleMask() & NSWindowStyleMaskResizable) != 0;
  gtk_widget_set_size_request(content_area_, resizable ? -1 : content_size.width,
                              resizable ? -1 : content_size.height);
  const Size size{content_size.width, content_size.height + MenuBarHeight()};
  if (size == size_) return;
  size_ = size;
  awaiting_size_ = true;
  asked_at_us_ = g_get_monotonic_time();
  gtk_window_resize(GTK_WINDOW(window_), size.width, size.height);
}

void WindowWidget::SyncLook() {
  const std::string css = CssOf(owner_->background_color_);
  if (css != css_text_) {
    css_text_ = css;
    if (css_ == nullptr) {
      css_ = gtk_css_provider_new();
      gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                     GTK_STYLE_PROVIDER(css_),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(css_), css.c_str(), -1, nullptr);
  }
  const double opacity = owner_->alphaValue();
  if (opacity != opacity_) {
    opacity_ = opacity;
    gtk_widget_set_opacity(window_, opacity);
  }
  const bool above = owner_->level() >= NSFloatingWindowLevel;
  if (above != keep_above_) {
    keep_above_ = above;
    gtk_window_set_keep_above(GTK_WINDOW(window_), above);
  }
}

void WindowWidget::Request(const char* what) { requests_.push_back(what); }

// Without a window manager these change nothing on screen; the model holds
// the states itself and GTK is asked as a real desktop would need.
void WindowWidget::SyncStates() {
  const bool iconified = owner_->isMiniaturized();
  if (iconified != iconified_) {
    iconified_ = iconified;
    Request(iconified ? "iconify" : "deiconify");
    if (iconified)
      gtk_window_iconify(GTK_WINDOW(window_));
    else
      gtk_window_deiconify(GTK_WINDOW(window_));
  }
  const bool maximized = owner_->isZoomed();
  if (maximized != maximized_) {
    maximized_ = maximized;
    Request(maximized ? "maximize" : "unmaximize");
    if (maximized)
      gtk_window_maximize(GTK_WINDOW(window_));
    else
      gtk_window_unmaximize(GTK_WINDOW(window_));
  }
  const bool fullscreen = owner_->IsFullScreen();
  if (fullscreen != fullscreen_) {
    fullscreen_ = fullscreen;
    Request(fullscreen ? "fullscreen" : "unfullscreen");
    if (fullscreen)
      gtk_window_fullscreen(GTK_WINDOW(window_));
    else
      gtk_window_unfullscreen(GTK_WINDOW(window_));
  }
}

void WindowWidget::SyncVisibility() {
  const bool shown = Shown();
  if (shown != shown_) {
    shown_ = shown;
    gtk_widget_set_visible(window_, shown);
  }
  const bool key = shown && owner_->isKeyWindow();
  if (key && !key_) {
    Request("present");
    gtk_window_present(GTK_WINDOW(window_));
  }
  key_ = key;
}

void WindowWidget::HandleDelete() {
  std::string error;
  if (!ClickCloseButton(owner_, &error)) LogPlatformError("AppKit", "close button: " + error);
}

// Until the size last asked for arrives, configure events (moves, earlier
// sizes) are GTK's answers to us; after it, another size is the window
// manager's, for a user's drag. A size asked for that never comes (the window
// manager changed it) stops being waited for after a while. Zoomed and
// full-screen frames stay the model's own.
void WindowWidget::HandleConfigure(int width, int height) {
  const Size size{width, height};
  if (awaiting_size_) {
    if (size == size_) {
      awaiting_size_ = false;
      return;
    }
    if (g_get_monotonic_time() - asked_at_us_ < kAnswerWaitUs) return;
    awaiting_size_ = false;
  }
  if (size == size_ || syncing_ || !Shown() || owner_->isZoomed() || owner_->IsFullScreen())
    return;
  size_ = size;
  const NSSize content = NSMakeSize(width, std::max(0, height - MenuBarHeight()));
  const NSSize frame = owner_->frameRectForContentRect(NSRect{NSZeroPoint, content}).size;
  owner_->retain();
  std::string error;
  if (!ResizeWindow(owner_, frame, &error)) LogPlatformError("AppKit", "resize: " + error);
  // Where the model ended elsewhere (its limits, its delegate), GTK follows.
  size_ = Size();
  Sync();
  owner_->release();
}

// The window manager's own minimise button, and its restore.
void WindowWidget::HandleIconified(bool iconified) {
  if (iconified == owner_->isMiniaturized()) return;
  owner_->retain();
  iconified_ = iconified;
  if (iconified)
    owner_->miniaturize(nil);
  else
    owner_->deminiaturize(nil);
  owner_->release();
}

}  // namespace platform
