#include "ui/WindowlessView.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/FrameworkLog.h"
#include "ui/WindowlessTouch.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

namespace {

constexpr int kDefaultFrameRate = 30;
constexpr int kMaxFrameRate = 240;
// The engine's pixels per line of a smooth scroll step.
constexpr double kPixelsPerScrollStep = 40.0;
// Sizes the engine can still lay out; beyond, the view is refused.
constexpr int kMaxViewSide = 16384;
constexpr float kMinScale = 1.0f;
constexpr float kMaxScale = 4.0f;

// Keys named by the platform's key codes.
struct NamedKey {
  int native_key_code;
  guint keyval;
};
const NamedKey kNamedKeys[] = {
    {36, GDK_KEY_Return},    {76, GDK_KEY_KP_Enter}, {48, GDK_KEY_Tab},
    {51, GDK_KEY_BackSpace}, {53, GDK_KEY_Escape},   {117, GDK_KEY_Delete},
    {115, GDK_KEY_Home},     {119, GDK_KEY_End},     {116, GDK_KEY_Page_Up},
    {121, GDK_KEY_Page_Down}, {123, GDK_KEY_Left},   {124, GDK_KEY_Right},
    {125, GDK_KEY_Down},     {126, GDK_KEY_Up},      {56, GDK_KEY_Shift_L},
    {60, GDK_KEY_Shift_R},   {59, GDK_KEY_Control_L}, {62, GDK_KEY_Control_R},
    {58, GDK_KEY_Alt_L},     {61, GDK_KEY_Alt_R},    {55, GDK_KEY_Meta_L},
    {54, GDK_KEY_Meta_R},    {57, GDK_KEY_Caps_Lock},
};

struct FlagState {
  uint32_t flag;
  guint state;
};
// Command is the accelerator key of this platform's editing commands.
const FlagState kFlagStates[] = {
    {EVENTFLAG_SHIFT_DOWN, GDK_SHIFT_MASK},
    {EVENTFLAG_CONTROL_DOWN, GDK_CONTROL_MASK},
    {EVENTFLAG_COMMAND_DOWN, GDK_CONTROL_MASK},
    {EVENTFLAG_ALT_DOWN, GDK_MOD1_MASK},
    {EVENTFLAG_CAPS_LOCK_ON, GDK_LOCK_MASK},
    {EVENTFLAG_LEFT_MOUSE_BUTTON, GDK_BUTTON1_MASK},
    {EVENTFLAG_MIDDLE_MOUSE_BUTTON, GDK_BUTTON2_MASK},
    {EVENTFLAG_RIGHT_MOUSE_BUTTON, GDK_BUTTON3_MASK},
};

GdkDevice* Pointer() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

GdkDevice* Keyboard() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_keyboard(seat) : nullptr;
}

}  // namespace

guint KeyvalForKeyEvent(const CefKeyEvent& event) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.native_key_code == event.native_key_code) return key.keyval;
  }
  const char16_t unit = event.character != 0 ? event.character : event.unmodified_character;
  // Lone surrogates and control characters name no key.
  if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF)) return 0;
  return gdk_unicode_to_keyval(unit);
}

guint GdkStateForFlags(uint32_t flags) {
  guint state = 0;
  for (const FlagState& entry : kFlagStates) {
    if (flags & entry.flag) state |= entry.state;
  }
  return state;
}

WindowlessView::WindowlessView(CefRefPtr<CefBrowser> browser, WebKitWebView* web_view,
                               GtkWidget* offscreen, GtkWidget* overlay, int frame_rate,
                               std::function<CefRefPtr<CefRenderHandler>()> handler)
    : browser_(browser.get()),
      web_view_(web_view),
      offscreen_(offscreen),
      overlay_(overlay),
      handler_(std::move(handler)),
      damage_(cairo_region_create()),
      popup_(browser.get(), &WindowlessView::HandlerOf, this),
      ime_([this](int x, int y, int width, int height) { ReportCaret(x, y, width, height); }),
      cursor_(browser.get(), GTK_WIDGET(web_view), &WindowlessView::HandlerOf, this) {
  // The host's compositions reach the page through the engine's own
  // input-method interface.
  webkit_web_view_set_input_method_context(web_view_, ime_.context());
  g_signal_connect(offscreen_, "damage-event", G_CALLBACK(OnDamage), this);
  g_signal_connect(web_view_, "show-option-menu", G_CALLBACK(OnShowOptionMenu), this);
  SetFrameRate(frame_rate);
  Resize();
}

void WindowlessView::SetFrameRate(int frame_rate) {
  if (frame_rate < 1) frame_rate = kDefaultFrameRate;
  frame_rate_ = std::min(frame_rate, kMaxFrameRate);
  next_frame_ = g_get_monotonic_time();
  ScheduleFrame();
}

void WindowlessView::ScheduleFrame() {
  if (timer_ != 0) g_source_remove(timer_);
  // Frames keep to their own clock: the time a frame takes, or the
  // timer's millisecond steps, do not add up into a lower rate.
  const gint64 period = G_USEC_PER_SEC / frame_rate_;
  const gint64 now = g_get_monotonic_time();
  next_frame_ += period;
  // More than a frame behind (a busy loop): frames are skipped, not rushed.
  if (next_frame_ + period < now) next_frame_ = now;
  const gint64 wait = next_frame_ > now ? (next_frame_ - now) / 1000 : 0;
  timer_ = g_timeout_add(static_cast<guint>(wait), &WindowlessView::OnFrame, this);
}

WindowlessView::~WindowlessView() {
  if (timer_ != 0) g_source_remove(timer_);
  g_signal_handlers_disconnect_by_data(offscreen_, this);
  g_signal_handlers_disconnect_by_data(web_view_, this);
  webkit_web_view_set_input_method_context(web_view_, nullptr);
  cairo_region_destroy(damage_);
}

void WindowlessView::ReportCaret(int x, int y, int width, int height) {
  CefRefPtr<CefRenderHandler> handler = handler_();
  if (!handler || scale_ <= 0) return;
  // The engine gives the caret's box: it bounds the composed characters.
  const CefRect bound(static_cast<int>(x / scale_), static_cast<int>(y / scale_),
                      static_cast<int>(width / scale_), static_cast<int>(height / scale_));
  handler->OnImeCompositionRangeChanged(browser_, CefRange(0, 0), {bound});
}

void WindowlessView::SetComposition(const std::string& text, unsigned cursor) {
  ime_.SetComposition(text, cursor);
}

void WindowlessView::FinishComposition() { ime_.Finish(); }

void WindowlessView::CancelComposition() { ime_.Cancel(); }

CefRefPtr<CefRenderHandler> WindowlessView::HandlerOf(void* self) {
  return static_cast<WindowlessView*>(self)->handler_();
}

gboolean WindowlessView::OnShowOptionMenu(WebKitWebView*, WebKitOptionMenu* menu, GdkEvent*,
                                          GdkRectangle* rectangle, gpointer self) {
  auto* view = static_cast<WindowlessView*>(self);
  view->popup_.Open(menu, *rectangle, view->scale_);
  return TRUE;
}

void WindowlessView::Resize() {
  CefRefPtr<CefRenderHandler> handler = handler_();
  if (!handler) return;
  CefRect rect;
  handler->GetViewRect(browser_, rect);
  CefScreenInfo info;
  float scale = scale_;
  if (handler->GetScreenInfo(browser_, info)) {
    // NaN fails the comparison and keeps the factor as it was.
    if (info.device_scale_factor >= kMinScale && info.device_scale_factor <= kMaxScale) {
      scale = info.device_scale_factor;
    } else {
      FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                          "screen scale factor out of range, ignored");
    }
  }
  if (rect.width < 1 || rect.height < 1 || rect.width * scale > kMaxViewSide ||
      rect.height * scale > kMaxViewSide) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "view rectangle " + std::to_string(rect.width) + "x" +
                            std::to_string(rect.height) + " refused");
    return;
  }
  const int width = static_cast<int>(std::floor(rect.width * scale));
  const int height = static_cast<int>(std::floor(rect.height * scale));
  if (scale != scale_) {
    // The page is laid out in logical pixels and drawn in device pixels.
    scale_ = scale;
    webkit_web_view_set_zoom_level(web_view_, scale_);
  }
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  gtk_widget_set_size_request(overlay_, width_, height_);
  gtk_window_resize(GTK_WINDOW(offscreen_), width_, height_);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
  full_paint_ = true;
}

void WindowlessView::Invalidate(cef_paint_element_type_t type) {
  if (type == PET_VIEW) full_paint_ = true;
  if (type == PET_POPUP) popup_.Paint();
}

void WindowlessView::SetHidden(bool hidden) {
  hidden_ = hidden;
  if (!hidden) full_paint_ = true;
}

gboolean WindowlessView::OnDamage(GtkWidget*, GdkEventExpose* event, gpointer self) {
  auto* view = static_cast<WindowlessView*>(self);
  cairo_region_union_rectangle(view->damage_, &event->area);
  return FALSE;
}

gboolean WindowlessView::OnFrame(gpointer self) {
  auto* view = static_cast<WindowlessView*>(self);
  // The next frame is set first: the paint may end this view.
  view->timer_ = 0;
  view->ScheduleFrame();
  view->Paint();
  return G_SOURCE_REMOVE;
}

void WindowlessView::Paint() {
  if (hidden_ || width_ <= 0 || height_ <= 0) return;
  cairo_surface_t* source = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(offscreen_));
  if (source == nullptr) return;
  const cairo_rectangle_int_t whole = {0, 0, width_, height_};
  if (full_paint_) {
    cairo_region_destroy(damage_);
    damage_ = cairo_region_create_rectangle(&whole);
    full_paint_ = false;
  }
  cairo_region_intersect_rectangle(damage_, &whole);
  if (cairo_region_is_empty(damage_)) return;

  cairo_surface_t* target = cairo_image_surface_create_for_data(
      pixels_.data(), CAIRO_FORMAT_ARGB32, width_, height_, width_ * 4);
  cairo_t* cr = cairo_create(target);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, source, 0, 0);
  std::vector<CefRect> rects;
  const int count = cairo_region_num_rectangles(damage_);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t area;
    cairo_region_get_rectangle(damage_, i, &area);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    rects.emplace_back(area.x, area.y, area.width, area.height);
  }
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  cairo_region_destroy(damage_);
  damage_ = cairo_region_create();

  CefRefPtr<CefRenderHandler> handler = handler_();
  if (handler) handler->OnPaint(browser_, PET_VIEW, rects, pixels_.data(), width_, height_);
}

GdkEvent* WindowlessView::NewEvent(GdkEventType type) const {
  GdkEvent* event = gdk_event_new(type);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(web_view_));
  event->any.window = window ? GDK_WINDOW(g_object_ref(window)) : nullptr;
  event->any.send_event = TRUE;
  return event;
}

void WindowlessView::Focus(bool focus) {
  if (!gtk_widget_get_realized(GTK_WIDGET(web_view_))) return;
  if (focus) gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  // The off-screen window never gets the window system's focus: it is told
  // directly, and so is the web view.
  for (GtkWidget* widget : {offscreen_, GTK_WIDGET(web_view_)}) {
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    GdkWindow* window = gtk_widget_get_window(widget);
    event->focus_change.window = window ? GDK_WINDOW(g_object_ref(window)) : nullptr;
    event->focus_change.send_event = TRUE;
    event->focus_change.in = focus ? TRUE : FALSE;
    gdk_event_set_device(event, Keyboard());
    gtk_widget_send_focus_change(widget, event);
    gdk_event_free(event);
  }
}

void WindowlessView::Key(const CefKeyEvent& key) {
  // The engine makes characters from the key press itself.
  if (key.type == KEYEVENT_CHAR) return;
  const guint keyval = KeyvalForKeyEvent(key);
  if (keyval == 0 || gtk_widget_get_window(GTK_WIDGET(web_view_)) == nullptr) return;
  GdkEvent* event = NewEvent(key.type == KEYEVENT_KEYUP ? GDK_KEY_RELEASE : GDK_KEY_PRESS);
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = GdkStateForFlags(key.modifiers);
  event->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  gchar utf8[8] = {0};
  const gunichar unicode = gdk_keyval_to_unicode(keyval);
  const gint length = unicode != 0 ? g_unichar_to_utf8(unicode, utf8) : 0;
  event->key.string = g_strndup(utf8, static_cast<gsize>(length));
  event->key.length = length;
  gdk_event_set_device(event, Keyboard());
  gtk_widget_event(GTK_WIDGET(web_view_), event);
  gdk_event_free(event);
}

void WindowlessView::MouseClick(const CefMouseEvent& mouse, cef_mouse_button_type_t button,
                                bool up, int click_count) {
  if (gtk_widget_get_window(GTK_WIDGET(web_view_)) == nullptr) return;
  if (button == MBT_LEFT && popup_.Click(mouse.x, mouse.y, up)) return;
  static const guint kButtons[] = {1, 2, 3};
  const int index = std::clamp(static_cast<int>(button), 0, 2);
  GdkEventType type = up ? GDK_BUTTON_RELEASE : GDK_BUTTON_PRESS;
  GdkEvent* event = NewEvent(type);
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = event->button.x_root = DeviceX(mouse.x);
  event->button.y = event->button.y_root = DeviceY(mouse.y);
  event->button.button = kButtons[index];
  event->button.state = GdkStateForFlags(mouse.modifiers);
  gdk_event_set_device(event, Pointer());
  gtk_widget_event(GTK_WIDGET(web_view_), event);
  gdk_event_free(event);
  // A second press of a double click follows as its own event.
  if (!up && click_count == 2) {
    GdkEvent* twice = NewEvent(GDK_2BUTTON_PRESS);
    twice->button.x = twice->button.x_root = DeviceX(mouse.x);
    twice->button.y = twice->button.y_root = DeviceY(mouse.y);
    twice->button.button = kButtons[index];
    twice->button.state = GdkStateForFlags(mouse.modifiers);
    gdk_event_set_device(twice, Pointer());
    gtk_widget_event(GTK_WIDGET(web_view_), twice);
    gdk_event_free(twice);
  }
}

void WindowlessView::MouseMove(const CefMouseEvent& mouse, bool leave) {
  if (gtk_widget_get_window(GTK_WIDGET(web_view_)) == nullptr) return;
  GdkEvent* event = NewEvent(leave ? GDK_LEAVE_NOTIFY : GDK_MOTION_NOTIFY);
  if (leave) {
    event->crossing.x = event->crossing.x_root = DeviceX(mouse.x);
    event->crossing.y = event->crossing.y_root = DeviceY(mouse.y);
    event->crossing.mode = GDK_CROSSING_NORMAL;
    event->crossing.state = GdkStateForFlags(mouse.modifiers);
  } else {
    event->motion.time = GDK_CURRENT_TIME;
    event->motion.x = event->motion.x_root = DeviceX(mouse.x);
    event->motion.y = event->motion.y_root = DeviceY(mouse.y);
    event->motion.state = GdkStateForFlags(mouse.modifiers);
  }
  gdk_event_set_device(event, Pointer());
  gtk_widget_event(GTK_WIDGET(web_view_), event);
  gdk_event_free(event);
}

void WindowlessView::Wheel(const CefMouseEvent& mouse, int delta_x, int delta_y) {
  if (gtk_widget_get_window(GTK_WIDGET(web_view_)) == nullptr) return;
  GdkEvent* event = NewEvent(GDK_SCROLL);
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = event->scroll.x_root = DeviceX(mouse.x);
  event->scroll.y = event->scroll.y_root = DeviceY(mouse.y);
  event->scroll.state = GdkStateForFlags(mouse.modifiers);
  event->scroll.direction = GDK_SCROLL_SMOOTH;
  // The framework's positive deltas scroll towards the top and the left.
  event->scroll.delta_x = -delta_x / kPixelsPerScrollStep;
  event->scroll.delta_y = -delta_y / kPixelsPerScrollStep;
  gdk_event_set_device(event, Pointer());
  gtk_widget_event(GTK_WIDGET(web_view_), event);
  gdk_event_free(event);
}

void WindowlessView::CommitText(const std::string& text) { ime_.Commit(text); }

// ---- Touch ----

void WindowlessView::Touch(const CefTouchEvent& touch) {
  if (gtk_widget_get_window(GTK_WIDGET(web_view_)) == nullptr) return;
  const GdkEventType type = GdkTypeForTouch(touch.type);
  // The first finger down also moves the pointer, as on a touch screen.
  if (type == GDK_TOUCH_BEGIN && !emulating_) {
    emulating_ = true;
    emulating_touch_ = touch.id;
  }
  const bool emulating = emulating_ && touch.id == emulating_touch_;
  GdkEvent* event = NewEvent(type);
  FillTouchEvent(touch, scale_, GdkStateForFlags(touch.modifiers), emulating, &event->touch);
  gdk_event_set_device(event, Pointer());
  gtk_widget_event(GTK_WIDGET(web_view_), event);
  gdk_event_free(event);
  if (emulating && (type == GDK_TOUCH_END || type == GDK_TOUCH_CANCEL)) emulating_ = false;
}

}  // namespace cef_webkit
