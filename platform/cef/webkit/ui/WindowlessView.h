// The windowless mode of a browser: the web view lives in an off-screen
// window sized from the render handler's view rectangle and scale factor,
// the areas the engine draws into are collected, and at the frame rate the
// changed areas reach the render handler's OnPaint as B, G, R, A pixels.
// Input from the host becomes GDK events for the web view. UI thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_render_handler.h"
#include "ui/WindowlessCursor.h"
#include "ui/WindowlessInputMethod.h"
#include "ui/WindowlessPopup.h"

namespace cef_webkit {

class WindowlessView {
 public:
  // `handler` gives the client's render handler (null once the client went).
  WindowlessView(CefRefPtr<CefBrowser> browser, WebKitWebView* web_view, GtkWidget* offscreen,
                 GtkWidget* overlay, int frame_rate,
                 std::function<CefRefPtr<CefRenderHandler>()> handler);
  ~WindowlessView();
  WindowlessView(const WindowlessView&) = delete;
  WindowlessView& operator=(const WindowlessView&) = delete;

  // The view rectangle or the screen's scale factor may have changed.
  void Resize();
  void Invalidate(cef_paint_element_type_t type);
  void SetHidden(bool hidden);
  void Focus(bool focus);
  void Key(const CefKeyEvent& event);
  void MouseClick(const CefMouseEvent& event, cef_mouse_button_type_t button, bool up,
                  int click_count);
  void MouseMove(const CefMouseEvent& event, bool leave);
  void Wheel(const CefMouseEvent& event, int delta_x, int delta_y);
  // A touch reaches the web view as the touch screen's own events would.
  void Touch(const CefTouchEvent& event);
  void CommitText(const std::string& text);
  void SetComposition(const std::string& text, unsigned cursor);
  void FinishComposition();
  void CancelComposition();

  int width() const { return width_; }
  int height() const { return height_; }
  float scale() const { return scale_; }
  // Frames per second; out-of-range rates are clamped as at creation.
  int frame_rate() const { return frame_rate_; }
  void SetFrameRate(int frame_rate);

 private:
  static gboolean OnFrame(gpointer self);
  void ScheduleFrame();
  static gboolean OnDamage(GtkWidget* widget, GdkEventExpose* event, gpointer self);
  static gboolean OnShowOptionMenu(WebKitWebView* view, WebKitOptionMenu* menu, GdkEvent* event,
                                   GdkRectangle* rectangle, gpointer self);
  static CefRefPtr<CefRenderHandler> HandlerOf(void* self);
  void ReportCaret(int x, int y, int width, int height);
  void Paint();
  GdkEvent* NewEvent(GdkEventType type) const;
  double DeviceX(int x) const { return x * static_cast<double>(scale_); }
  double DeviceY(int y) const { return y * static_cast<double>(scale_); }

  // Not kept alive: the browser owns this object.
  CefBrowser* browser_;
  WebKitWebView* web_view_;
  GtkWidget* offscreen_;
  GtkWidget* overlay_;
  std::function<CefRefPtr<CefRenderHandler>()> handler_;
  guint timer_ = 0;
  gint64 next_frame_ = 0;  // monotonic microseconds
  int frame_rate_ = 0;
  int width_ = 0;
  int height_ = 0;
  float scale_ = 1;
  bool hidden_ = false;
  bool full_paint_ = true;
  cairo_region_t* damage_;
  std::vector<unsigned char> pixels_;
  WindowlessPopup popup_;
  WindowlessInputMethod ime_;
  WindowlessCursor cursor_;
  // The finger that drives the engine's pointer emulation.
  bool emulating_ = false;
  int emulating_touch_ = 0;
};

// The GDK key value of a framework key event: named keys by their native key
// code, others by their character; 0 when there is none.
guint KeyvalForKeyEvent(const CefKeyEvent& event);
// GDK modifier state for the framework's event flags.
guint GdkStateForFlags(uint32_t flags);

}  // namespace cef_webkit
