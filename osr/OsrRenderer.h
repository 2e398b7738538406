// Turns a windowless browser's paints into one OpenGL texture and draws it
// over the whole view with the fixed-function pipeline. The caller makes the
// view's context current around every call that touches OpenGL. Main thread.
#pragma once

#include <vector>

#include "OsrRendererSettings.h"
#include "include/cef_browser.h"
#include "include/cef_render_handler.h"

namespace client {

class OsrRenderer {
 public:
  explicit OsrRenderer(const OsrRendererSettings& settings);
  // Deletes the texture if it still exists (see Cleanup).
  ~OsrRenderer();

  void Initialize();
  // Deletes the texture; the context that made it must be current.
  void Cleanup();
  void Render();
  void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
               const std::vector<CefRect>& dirtyRects, const void* buffer, int width, int height);
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show);
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect);
  void ClearPopupRects();
  void SetSpin(float spinX, float spinY);
  void IncrementSpin(float spinDX, float spinDY);

  bool IsTransparent() const { return (settings_.background_color >> 24) == 0; }
  int GetViewWidth() const { return view_width_; }
  int GetViewHeight() const { return view_height_; }
  const CefRect& GetPopupRect() const { return popup_rect_; }
  const CefRect& GetRequestedPopupRect() const { return original_popup_rect_; }
  const CefRect& GetUpdateRect() const { return update_rect_; }
  float GetSpinX() const { return spin_x_; }
  float GetSpinY() const { return spin_y_; }
  unsigned int GetTextureId() const { return texture_id_; }

 private:
  CefRect GetPopupRectInWebView(const CefRect& original_rect) const;
  void UploadPage(const std::vector<CefRect>& dirtyRects, const void* buffer, int width,
                  int height);
  void UploadPopup(const void* buffer, int width, int height);
  void DrawBackground() const;
  void DrawUpdateRect() const;
  // Adds an uploaded area to what the next Render draws again.
  void AddDamage(const CefRect& rect);
  // True when the next Render may draw the changed area only: the drawable
  // keeps its last frame and nothing outside that area looks different.
  bool CanRedrawDamageOnly() const;

  const OsrRendererSettings settings_;
  bool initialized_;
  unsigned int texture_id_;
  int view_width_;
  int view_height_;
  CefRect popup_rect_;
  CefRect original_popup_rect_;
  float spin_x_;
  float spin_y_;
  CefRect update_rect_;
  // What changed since the last Render, in page pixels; everything when
  // redraw_all_ is set.
  CefRect damage_;
  bool redraw_all_ = true;
};

}  // namespace client
