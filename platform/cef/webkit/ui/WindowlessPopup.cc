/*
 * Draws a select element's option list for a browser without a window and feeds clicks back to the
 * engine's menu. Open places the list, announces it to the render handler and has Paint send a
 * bitmap; Click picks or dismisses. Closing from either side ends in OnClosed, which hides the
 * popup once. A null menu_ means no list is open, and the methods rely on that.
 */
#include "ui/WindowlessPopup.h"

#include <algorithm>
#include <cmath>

namespace cef_webkit {

namespace {

// Long lists are cut, as the engine's own menus scroll.
constexpr guint kMaxItems = 40;
constexpr double kFontSize = 13;

}  // namespace

WindowlessPopup::WindowlessPopup(CefBrowser* browser,
                                 CefRefPtr<CefRenderHandler> (*handler)(void*), void* handler_data)
    : browser_(browser), handler_(handler), handler_data_(handler_data) {}

WindowlessPopup::~WindowlessPopup() { Forget(); }

// Disconnects before dropping the reference, as the menu may live on elsewhere and would still
// call this object. The handler is not told.
void WindowlessPopup::Forget() {
  if (menu_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(menu_, this);
  g_object_unref(menu_);
  menu_ = nullptr;
}

void WindowlessPopup::Open(WebKitOptionMenu* menu, const GdkRectangle& anchor, float scale) {
  Close();
  menu_ = WEBKIT_OPTION_MENU(g_object_ref(menu));
  g_signal_connect(menu_, "close", G_CALLBACK(OnClosed), this);
  scale_ = scale;
  const guint items = std::min(webkit_option_menu_get_n_items(menu_), kMaxItems);
  // The anchor is divided by the scale, and the list starts at its lower edge: at scale 2, x 100,
  // y 40 and height 30 give 50 and 35. An empty menu still gets one row.
  rect_ = CefRect(static_cast<int>(anchor.x / scale), static_cast<int>((anchor.y + anchor.height) / scale),
                  std::max(static_cast<int>(anchor.width / scale), kMinWidth),
                  std::max<int>(static_cast<int>(items), 1) * kItemHeight);
  CefRefPtr<CefRenderHandler> handler = handler_(handler_data_);
  if (!handler) return;
  handler->OnPopupShow(browser_, true);
  handler->OnPopupSize(browser_, rect_);
  Paint();
}

void WindowlessPopup::Close() {
  if (menu_ == nullptr) return;
  WebKitOptionMenu* menu = menu_;
  // OnClosed drops the member's reference through Forget, so this one keeps the menu valid until
  // the end of the function.
  g_object_ref(menu);
  webkit_option_menu_close(menu);
  // The engine's "close" normally got here first.
  OnClosed(menu, this);
  g_object_unref(menu);
}

// Runs from the signal and again from Close; the second run finds menu_ null and does nothing, so
// the handler hears of the closing once.
void WindowlessPopup::OnClosed(WebKitOptionMenu*, gpointer self) {
  auto* popup = static_cast<WindowlessPopup*>(self);
  if (popup->menu_ == nullptr) return;
  popup->Forget();
  if (CefRefPtr<CefRenderHandler> handler = popup->handler_(popup->handler_data_)) {
    handler->OnPopupShow(popup->browser_, false);
  }
}

void WindowlessPopup::Paint() {
  if (menu_ == nullptr) return;
  CefRefPtr<CefRenderHandler> handler = handler_(handler_data_);
  if (!handler) return;
  const int width = static_cast<int>(std::floor(rect_.width * scale_));
  const int height = static_cast<int>(std::floor(rect_.height * scale_));
  if (width <= 0 || height <= 0) return;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      pixels_.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  // Drawing below uses the units of rect_, while the bitmap is in device pixels: 200 by 60 at
  // scale 1.5 gives 300 by 90.
  cairo_scale(cr, scale_, scale_);
  cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontSize);
  // The same limit as in Open, so the rows fill exactly the height given to the handler.
  const guint items = std::min(webkit_option_menu_get_n_items(menu_), kMaxItems);
  for (guint i = 0; i < items; ++i) {
    WebKitOptionMenuItem* item = webkit_option_menu_get_item(menu_, i);
    const double top = static_cast<double>(i) * kItemHeight;
    if (webkit_option_menu_item_is_selected(item)) {
      cairo_set_source_rgb(cr, 51 / 255.0, 102 / 255.0, 204 / 255.0);
      cairo_rectangle(cr, 0, top, rect_.width, kItemHeight);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
    } else {
      const double shade = webkit_option_menu_item_is_enabled(item) ? 0 : 0.5;
      cairo_set_source_rgb(cr, shade, shade, shade);
    }
    const gchar* label = webkit_option_menu_item_get_label(item);
    cairo_move_to(cr, 6, top + kItemHeight - 6);
    cairo_show_text(cr, label ? label : "");
  }
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, rect_.width - 1, rect_.height - 1);
  cairo_stroke(cr);
  cairo_destroy(cr);
  // Pending drawing has to reach pixels_ before the handler reads it.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  handler->OnPaint(browser_, PET_POPUP, {CefRect(0, 0, width, height)}, pixels_.data(), width,
                   height);
}

// True means the list used the event and the page should not see it. A press inside is only
// swallowed; the release chooses. A release outside leaves the list open, so letting go of the
// click that opened it does not close it.
bool WindowlessPopup::Click(int x, int y, bool up) {
  if (menu_ == nullptr) return false;
  const bool inside = x >= rect_.x && x < rect_.x + rect_.width && y >= rect_.y &&
                      y < rect_.y + rect_.height;
  if (!inside) {
    // A press elsewhere dismisses the list and reaches the page.
    if (!up) Close();
    return false;
  }
  if (!up) return true;
  const guint index = static_cast<guint>((y - rect_.y) / kItemHeight);
  // Fails for the blank row of an empty menu, where index 0 is not below 0 items.
  if (index < webkit_option_menu_get_n_items(menu_)) {
    WebKitOptionMenuItem* item = webkit_option_menu_get_item(menu_, index);
    // Releasing on a disabled item or a group label chooses nothing, yet the list still closes.
    if (webkit_option_menu_item_is_enabled(item) && !webkit_option_menu_item_is_group_label(item)) {
      webkit_option_menu_activate_item(menu_, index);
    }
  }
  Close();
  return true;
}

}  // namespace cef_webkit
