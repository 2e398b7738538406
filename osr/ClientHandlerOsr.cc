/*
 * Relays the framework's windowless-browser callbacks to a view delegate that can disappear before
 * the handler does. Each render or input callback checks the delegate pointer first: with a
 * delegate the arguments pass through unchanged, without one the call does nothing or returns a
 * harmless answer. Creation and closing also go on to the base handler, whether or not a delegate
 * is set. Detaching moves itself to the UI thread, and an atomic count decides when the handler
 * deletes itself.
 */
#include "ClientHandlerOsr.h"

#include "include/base/cef_bind.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace client {

ClientHandlerOsr::ClientHandlerOsr(Delegate* delegate, OsrDelegate* osr_delegate,
                                   const std::string& startup_url)
    : ClientHandler(delegate, true, startup_url), osr_delegate_(osr_delegate), ref_count_(0) {}

ClientHandlerOsr::~ClientHandlerOsr() {}

void ClientHandlerOsr::DetachOsrDelegate() {
  // Off the UI thread the call posts itself there and returns, so the pointer may still be set
  // when the caller continues. The bound task holds a reference to the handler, which keeps it
  // alive until the task has run.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::Bind(&ClientHandlerOsr::DetachOsrDelegate, this));
    return;
  }
  osr_delegate_ = nullptr;
}

void ClientHandlerOsr::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  // The delegate hears of the new browser before the base handler does. The base call stays
  // outside the check, so its own handling still runs after a detach.
  if (osr_delegate_) osr_delegate_->OnAfterCreated(browser);
  ClientHandler::OnAfterCreated(browser);
}

void ClientHandlerOsr::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  // Same order as on creation: the delegate is called while the base handler has not yet processed
  // the close.
  if (osr_delegate_) osr_delegate_->OnBeforeClose(browser);
  ClientHandler::OnBeforeClose(browser);
}

bool ClientHandlerOsr::GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) {
  // After a detach the answer is false and rect is left untouched, which tells the framework that
  // no rectangle was supplied.
  return osr_delegate_ ? osr_delegate_->GetRootScreenRect(browser, rect) : false;
}

void ClientHandlerOsr::GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) {
  if (!osr_delegate_) {
    // The framework needs a size of at least one pixel.
    rect.width = 1;
    rect.height = 1;
    return;
  }
  osr_delegate_->GetViewRect(browser, rect);
}

bool ClientHandlerOsr::GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY,
                                      int& screenX, int& screenY) {
  return osr_delegate_ ? osr_delegate_->GetScreenPoint(browser, viewX, viewY, screenX, screenY)
                       : false;
}

bool ClientHandlerOsr::GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) {
  return osr_delegate_ ? osr_delegate_->GetScreenInfo(browser, screen_info) : false;
}

void ClientHandlerOsr::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  if (osr_delegate_) osr_delegate_->OnPopupShow(browser, show);
}

void ClientHandlerOsr::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  if (osr_delegate_) osr_delegate_->OnPopupSize(browser, rect);
}

void ClientHandlerOsr::OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                               const RectList& dirtyRects, const void* buffer, int width,
                               int height) {
  if (osr_delegate_) osr_delegate_->OnPaint(browser, type, dirtyRects, buffer, width, height);
}

void ClientHandlerOsr::OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                                          const RectList& dirtyRects, void* share_handle) {
  if (osr_delegate_) osr_delegate_->OnAcceleratedPaint(browser, type, dirtyRects, share_handle);
}

void ClientHandlerOsr::OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor,
                                      CursorType type, const CefCursorInfo& custom_cursor_info) {
  if (osr_delegate_) osr_delegate_->OnCursorChange(browser, cursor, type, custom_cursor_info);
}

bool ClientHandlerOsr::StartDragging(CefRefPtr<CefBrowser> browser,
                                     CefRefPtr<CefDragData> drag_data,
                                     DragOperationsMask allowed_ops, int x, int y) {
  return osr_delegate_ ? osr_delegate_->StartDragging(browser, drag_data, allowed_ops, x, y)
                       : false;
}

void ClientHandlerOsr::UpdateDragCursor(CefRefPtr<CefBrowser> browser, DragOperation operation) {
  if (osr_delegate_) osr_delegate_->UpdateDragCursor(browser, operation);
}

void ClientHandlerOsr::OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser,
                                                    const CefRange& selection_range,
                                                    const RectList& character_bounds) {
  if (osr_delegate_) {
    osr_delegate_->OnImeCompositionRangeChanged(browser, selection_range, character_bounds);
  }
}

void ClientHandlerOsr::OnAccessibilityTreeChange(CefRefPtr<CefValue> value) {
  if (osr_delegate_) osr_delegate_->UpdateAccessibilityTree(value);
}

void ClientHandlerOsr::OnAccessibilityLocationChange(CefRefPtr<CefValue> /*value*/) {}

// Relaxed order is enough here: whoever adds a reference already reaches the object through an
// existing one, so nothing has to be synchronised.
void ClientHandlerOsr::AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }

bool ClientHandlerOsr::Release() const {
  // fetch_sub returns the count before the subtraction. With two references it returns 2 and the
  // object stays; the next release gets 1 and deletes. Comparing this returned value, not a second
  // load, lets exactly one thread see the last release.
  if (ref_count_.fetch_sub(1, std::memory_order_seq_cst) != 1) return false;
  // No member may be touched after this line, which is why the result is a constant.
  delete this;
  return true;
}

bool ClientHandlerOsr::HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }

bool ClientHandlerOsr::HasAtLeastOneRef() const {
  return ref_count_.load(std::memory_order_acquire) != 0;
}

}  // namespace client
