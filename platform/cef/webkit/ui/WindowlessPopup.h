// A select element's option list in a windowless browser: the engine lets
// the program draw option menus itself, so the list is drawn here into a
// buffer and reaches the render handler as the popup (show, size, paint);
// a click on it chooses an option. UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "include/cef_browser.h"
#include "include/cef_render_handler.h"

namespace cef_webkit {

class WindowlessPopup {
 public:
  WindowlessPopup(CefBrowser* browser, CefRefPtr<CefRenderHandler> (*handler)(void*),
                  void* handler_data);
  ~WindowlessPopup();
  WindowlessPopup(const WindowlessPopup&) = delete;
  WindowlessPopup& operator=(const WindowlessPopup&) = delete;

  // The engine asks for the list of `menu` below `anchor` (device pixels).
  void Open(WebKitOptionMenu* menu, const GdkRectangle& anchor, float scale);
  void Close();
  bool IsOpen() const { return menu_ != nullptr; }
  // Paints the list again.
  void Paint();
  // A click at a logical point; true when the popup took it.
  bool Click(int x, int y, bool up);

  // Logical pixels.
  static constexpr int kItemHeight = 20;
  static constexpr int kMinWidth = 120;

 private:
  static void OnClosed(WebKitOptionMenu* menu, gpointer self);
  void Forget();

  CefBrowser* browser_;
  CefRefPtr<CefRenderHandler> (*handler_)(void*);
  void* handler_data_;
  WebKitOptionMenu* menu_ = nullptr;
  CefRect rect_;  // logical
  float scale_ = 1;
  std::vector<unsigned char> pixels_;
};

}  // namespace cef_webkit
