// The windowless browser view: the framework paints the page into buffers
// that the renderer turns into the OpenGL view's frames, and the view feeds
// user input back to the browser. Main thread.
#pragma once

#include <string>

#include "BrowserWindow.h"
#include "ClientHandlerOsr.h"
#include "OsrRenderer.h"

class BrowserOpenGLView;

namespace client {

// Logical (browser) pixels to device (view) pixels and back, rounded down.
int LogicalToDevice(int value, float device_scale_factor);
CefRect LogicalToDevice(const CefRect& value, float device_scale_factor);
// Divides by the scale, so the scale must not be zero.
int DeviceToLogical(int value, float device_scale_factor);

// Ties together a view, a renderer and a client handler. The view and the handler are both given
// this object at creation, so its destructor has to detach them before the memory goes. The view
// comes from CreateBrowser or ShowPopup, and until one of them has succeeded the callbacks work
// without it.
class BrowserWindowOsrMac : public BrowserWindow, public ClientHandlerOsr::OsrDelegate {
 public:
  BrowserWindowOsrMac(BrowserWindow::Delegate* delegate, const std::string& startup_url,
                      const OsrRendererSettings& settings);
  // Makes the view's context current on the calling thread for the cleanup and then restores the
  // one that was there.
  ~BrowserWindowOsrMac() override;

  // BrowserWindow
  void CreateBrowser(NSView* parent_view, const CefRect& rect, const CefBrowserSettings& settings,
                     CefRefPtr<CefRequestContext> request_context) override;
  // Called for a popup before ShowPopup, with a temporary view standing in for the one that does
  // not exist yet.
  void GetPopupConfig(NSView* temp_view, CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client,
                      CefBrowserSettings& settings) override;
  // Use either this or CreateBrowser, and once per object: both store a new view in the same
  // pointer without releasing an earlier one.
  void ShowPopup(NSView* parent_view, int x, int y, size_t width, size_t height) override;
  void Show() override;
  void Hide() override;
  void SetBounds(int x, int y, size_t width, size_t height) override;
  void SetFocus(bool focus) override;
  void SetDeviceScaleFactor(float device_scale_factor) override;
  // Gives 1.0 as long as there is no view.
  float GetDeviceScaleFactor() const override;
  NSView* GetWindowHandle() const override;

  // ClientHandlerOsr::OsrDelegate
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  // Gives at least 1 by 1, even without a view.
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX,
                      int& screenY) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirtyRects, const void* buffer, int width,
               int height) override;
  void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor,
                      CefRenderHandler::CursorType type,
                      const CefCursorInfo& custom_cursor_info) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                     CefRenderHandler::DragOperationsMask allowed_ops, int x, int y) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser,
                        CefRenderHandler::DragOperation operation) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const CefRange& selection_range,
                                    const CefRenderHandler::RectList& character_bounds) override;
  void UpdateAccessibilityTree(CefRefPtr<CefValue> value) override;

  const OsrRenderer& renderer() const { return renderer_; }

 private:
  // Makes the view and puts it into `parent_view`.
  void Create(NSView* parent_view, const CefRect& rect);

  // The view keeps working with this member by address, so the object must stay where it is and
  // cannot be copied.
  OsrRenderer renderer_;
  // An owned reference, released in the destructor. Null before creation and after a failed one.
  BrowserOpenGLView* native_browser_view_;
  // The visibility last told to the browser. It starts as false, so a new browser counts as shown.
  bool hidden_;
  // True only while OnPaint waits in its request for the popup's image, so the paint that comes
  // back in can tell it is nested.
  bool painting_popup_;

  DISALLOW_COPY_AND_ASSIGN(BrowserWindowOsrMac);
};

}  // namespace client
