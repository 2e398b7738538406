// The client handler of windowless browsers: the base handler with the
// render and accessibility handlers, every call of which goes to the
// off-screen view (the delegate) until that is detached.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ClientHandler.h"
#include "include/cef_accessibility_handler.h"
#include "include/cef_render_handler.h"

namespace client {

// Three reference-counted interfaces meet in one object, so the counting methods are overridden
// once here and a reference taken through any of the bases changes the same count. The getters for
// the render and accessibility handlers return this object itself, so a holder of either interface
// keeps the whole handler alive.
class ClientHandlerOsr : public ClientHandler,
                         public CefRenderHandler,
                         public CefAccessibilityHandler {
 public:
  // What the off-screen view does with the framework's render calls.
  class OsrDelegate {
   public:
    // Called before the base handler's own processing of the new browser.
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) = 0;
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
    virtual bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
    // Has no result to signal failure, unlike the other geometry queries, so an implementation
    // must fill rect itself. The one-pixel fallback applies only when no delegate is set.
    virtual void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
    virtual bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY,
                                int& screenX, int& screenY) = 0;
    virtual bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) = 0;
    virtual void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) = 0;
    virtual void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) = 0;
    // The buffer pointer arrives as the framework passed it; the handler makes no copy in between.
    virtual void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                         const CefRenderHandler::RectList& dirtyRects, const void* buffer,
                         int width, int height) = 0;
    // The one callback here with a default body, so a view that paints only from OnPaint buffers
    // need not implement it.
    virtual void OnAcceleratedPaint(CefRefPtr<CefBrowser> /*browser*/,
                                    CefRenderHandler::PaintElementType /*type*/,
                                    const CefRenderHandler::RectList& /*dirtyRects*/,
                                    void* /*share_handle*/) {}
    virtual void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor,
                                CefRenderHandler::CursorType type,
                                const CefCursorInfo& custom_cursor_info) = 0;
    // Returning false gives the framework the same answer as a detached handler: no drag was
    // started.
    virtual bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                               CefRenderHandler::DragOperationsMask allowed_ops, int x,
                               int y) = 0;
    virtual void UpdateDragCursor(CefRefPtr<CefBrowser> browser,
                                  CefRenderHandler::DragOperation operation) = 0;
    virtual void OnImeCompositionRangeChanged(
        CefRefPtr<CefBrowser> browser, const CefRange& selection_range,
        const CefRenderHandler::RectList& character_bounds) = 0;
    // Receives the value of the framework's OnAccessibilityTreeChange unchanged, under a different
    // name.
    virtual void UpdateAccessibilityTree(CefRefPtr<CefValue> value) = 0;

   protected:
    // Protected, so the handler cannot delete the view through this interface: the delegate is
    // borrowed, not owned.
    virtual ~OsrDelegate() {}
  };

  // The first delegate and the URL go to the base handler; osr_delegate is kept here as a plain
  // pointer. It must stay valid until DetachOsrDelegate has taken effect on the UI thread, not
  // merely until that call has returned.
  ClientHandlerOsr(Delegate* delegate, OsrDelegate* osr_delegate,
                   const std::string& startup_url);

  // Any thread; the delegate is cleared on the main thread.
  void DetachOsrDelegate();

  // CefClient
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }

  // CefLifeSpanHandler
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefRenderHandler
  CefRefPtr<CefAccessibilityHandler> GetAccessibilityHandler() override { return this; }
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX,
                      int& screenY) override;
  // A false result leaves screen_info as the framework passed it in when no delegate is set.
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects,
               const void* buffer, int width, int height) override;
  void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                          const RectList& dirtyRects, void* share_handle) override;
  void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor, CursorType type,
                      const CefCursorInfo& custom_cursor_info) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                     DragOperationsMask allowed_ops, int x, int y) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser, DragOperation operation) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser,
                                    const CefRange& selection_range,
                                    const RectList& character_bounds) override;

  // CefAccessibilityHandler
  void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) override;
  void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) override;

  // Const because references are also taken through const pointers; the counter is mutable for
  // that reason.
  void AddRef() const override;
  // True when this released the last reference and deleted the handler.
  bool Release() const override;
  // A snapshot: unless the caller holds the single reference, another thread may change the count
  // right after the read.
  bool HasOneRef() const override;
  bool HasAtLeastOneRef() const override;

 protected:
  // Protected, so outside code can neither delete the handler directly nor place it on the stack.
  // Its lifetime ends through Release.
  ~ClientHandlerOsr() override;

 private:
  // Not owned, and read without a lock. Clearing it on the UI thread, where the framework makes
  // its render callbacks, keeps it from changing between a null check and the call that follows.
  OsrDelegate* osr_delegate_;
  // Starts at 0, so the first smart pointer to take the handler raises it to 1, and dropping that
  // pointer without others deletes the handler.
  mutable std::atomic<int32_t> ref_count_;

  // A copy would carry its own count and a second borrowed pointer that detaching the first object
  // would not clear.
  DISALLOW_COPY_AND_ASSIGN(ClientHandlerOsr);
};

}  // namespace client
