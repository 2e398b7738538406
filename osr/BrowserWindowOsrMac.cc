/*
 * Runs a windowless browser inside an OpenGL view and answers the framework's callbacks for it.
 * CreateBrowser makes the view first and then asks for the browser, while a popup gets its client
 * from GetPopupConfig and its view later, in ShowPopup. From then on the geometry callbacks
 * translate between the browser's logical pixels, device pixels and the view's own coordinates,
 * and OnPaint passes the buffers to the renderer that is shared with the view. Callbacks may come
 * while there is no view, so those that need one return early or give a default.
 */
#include "BrowserWindowOsrMac.h"

#include <cmath>

#include "AppKit/NSCursor.h"
#include "AppKit/NSOpenGLContext.h"
#include "AppKit/NSWindow.h"
#include "BrowserOpenGLView.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSNotificationCenter.h"
#include "MainMessageLoop.h"
#include "easylogging++.h"

namespace client {

namespace {

// Paints this small are the engine's placeholders, not pages.
constexpr int kMinPaintSize = 2;

}  // namespace

// Floors instead of truncating, so negative values also move down: -3 at scale 1.5 is -4.5 and
// becomes -5, where a plain cast would give -4.
int LogicalToDevice(int value, float device_scale_factor) {
  float scaled_val = static_cast<float>(value) * device_scale_factor;
  return static_cast<int>(std::floor(scaled_val));
}

// Each field is floored by itself, so the right edge is not rounded as an edge: x 1 and width 1 at
// scale 1.5 give x 1 and width 1, which ends at 2, while the edge scaled alone would be 3.
CefRect LogicalToDevice(const CefRect& value, float device_scale_factor) {
  return CefRect(LogicalToDevice(value.x, device_scale_factor),
                 LogicalToDevice(value.y, device_scale_factor),
                 LogicalToDevice(value.width, device_scale_factor),
                 LogicalToDevice(value.height, device_scale_factor));
}

int DeviceToLogical(int value, float device_scale_factor) {
  float scaled_val = static_cast<float>(value) / device_scale_factor;
  return static_cast<int>(std::floor(scaled_val));
}

BrowserWindowOsrMac::BrowserWindowOsrMac(BrowserWindow::Delegate* delegate,
                                         const std::string& startup_url,
                                         const OsrRendererSettings& settings)
    : BrowserWindow(delegate),
      renderer_(settings),
      native_browser_view_(nullptr),
      hidden_(false),
      painting_popup_(false) {
  // The handler gets this object in two roles, as its general delegate and as its off-screen
  // delegate. The destructor therefore has two links to cut.
  client_handler_ = new ClientHandlerOsr(this, this, startup_url);
}

BrowserWindowOsrMac::~BrowserWindowOsrMac() {
  if (native_browser_view_) {
    // The texture belongs to this view's context and goes with it current,
    // never in whatever context another window left current.
    NSOpenGLContext* context = native_browser_view_->openGLContext();
    NSOpenGLContext* previous = NSOpenGLContext::currentContext();
    context->makeCurrentContext();
    renderer_.Cleanup();
    // The caller's context is put back. If there was none, or it was this view's own, nothing is
    // left current, so the thread does not keep drawing into a context that is about to go.
    if (previous && previous != context) {
      previous->makeCurrentContext();
    } else {
      NSOpenGLContext::clearCurrentContext();
    }
    // The release gives up just this object's reference and a superview may keep the view alive,
    // so the view is detached first.
    native_browser_view_->detach();
    native_browser_view_->release();
  }
  // A handler still held by the framework must not reach a deleted view.
  if (client_handler_) {
    static_cast<ClientHandlerOsr*>(client_handler_.get())->DetachOsrDelegate();
    client_handler_->DetachDelegate();
  }
  client_handler_ = nullptr;
  browser_ = nullptr;
}

void BrowserWindowOsrMac::Create(NSView* parent_view, const CefRect& rect) {
  // The view is given this object and the address of renderer_, so neither may go away while the
  // view is still attached.
  native_browser_view_ = (new BrowserOpenGLView)
                             ->initWithFrame_andBrowserWindow_andRenderer(
                                 NSMakeRect(rect.x, rect.y, rect.width, rect.height), this,
                                 &renderer_);
  // An initializer may return nil. The member is then null, which is how the other methods learn
  // that there is no view.
  if (!native_browser_view_) {
    LOG(ERROR) << "no OpenGL view for the off-screen browser";
    return;
  }
  native_browser_view_->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  native_browser_view_->setAutoresizesSubviews(YES);
  // This object keeps its own reference besides the superview's: the window
  // and its views may go before this object, which still detaches the view.
  if (parent_view) parent_view->addSubview(native_browser_view_);
  native_browser_view_->resetDeviceScaleFactor();
  // Registered after the view is added to its parent, because the window is known only then. The
  // notification center filters by this object, and a nil window would mean no filter at all.
  NSNotificationCenter::defaultCenter()->addObserver_selector_name_object(
      native_browser_view_, &BrowserOpenGLView::windowDidChangeBackingProperties,
      NSWindowDidChangeBackingPropertiesNotification, native_browser_view_->window());
}

void BrowserWindowOsrMac::CreateBrowser(NSView* parent_view, const CefRect& rect,
                                        const CefBrowserSettings& settings,
                                        CefRefPtr<CefRequestContext> request_context) {
  REQUIRE_MAIN_THREAD();
  Create(parent_view, rect);
  if (!native_browser_view_) return;
  CefWindowInfo window_info;
  window_info.SetAsWindowless(native_browser_view_);
  // Success means only that the request was accepted. The browser itself is made asynchronously
  // and arrives through the handler.
  if (!CefBrowserHost::CreateBrowser(window_info, client_handler_.get(),
                                     client_handler_->startup_url(), settings, nullptr,
                                     request_context)) {
    LOG(ERROR) << "the off-screen browser could not be created";
  }
}

// For a popup the framework creates the browser itself, so this only fills in the window info and
// shares this object's handler as the client. The settings stay as they came.
void BrowserWindowOsrMac::GetPopupConfig(NSView* temp_view, CefWindowInfo& windowInfo,
                                         CefRefPtr<CefClient>& client, CefBrowserSettings&) {
  windowInfo.SetAsWindowless(temp_view);
  client = client_handler_.get();
}

void BrowserWindowOsrMac::ShowPopup(NSView* parent_view, int x, int y, size_t width,
                                    size_t height) {
  REQUIRE_MAIN_THREAD();
  Create(parent_view, CefRect(x, y, static_cast<int>(width), static_cast<int>(height)));
  // The popup's browser can exist before its view, and GetViewRect answers 1 by 1 until then. This
  // makes the browser ask again now that the real size is known.
  if (browser_) browser_->GetHost()->WasResized();
  Show();
}

void BrowserWindowOsrMac::Show() {
  REQUIRE_MAIN_THREAD();
  if (!browser_) return;
  // WasHidden is sent only when the state changes. A browser that was never hidden gets just the
  // focus event.
  if (hidden_) {
    browser_->GetHost()->WasHidden(false);
    hidden_ = false;
  }
  browser_->GetHost()->SendFocusEvent(true);
}

void BrowserWindowOsrMac::Hide() {
  REQUIRE_MAIN_THREAD();
  if (!browser_) return;
  // Focus is taken away while the browser still counts as visible. A second Hide repeats this
  // event but not WasHidden.
  browser_->GetHost()->SendFocusEvent(false);
  if (!hidden_) {
    browser_->GetHost()->WasHidden(true);
    hidden_ = true;
  }
}

void BrowserWindowOsrMac::SetBounds(int, int, size_t, size_t) {
  // The view follows its superview; its own frame changes tell the browser.
}

void BrowserWindowOsrMac::SetFocus(bool /*focus*/) {
  REQUIRE_MAIN_THREAD();
  // Only a window can make a view its first responder, so before the view is in one this does
  // nothing.
  if (native_browser_view_ && native_browser_view_->window()) {
    native_browser_view_->window()->makeFirstResponder(native_browser_view_);
  }
}

void BrowserWindowOsrMac::SetDeviceScaleFactor(float device_scale_factor) {
  REQUIRE_MAIN_THREAD();
  if (native_browser_view_) native_browser_view_->setDeviceScaleFactor(device_scale_factor);
}

float BrowserWindowOsrMac::GetDeviceScaleFactor() const {
  REQUIRE_MAIN_THREAD();
  return native_browser_view_ ? native_browser_view_->getDeviceScaleFactor() : 1.0f;
}

NSView* BrowserWindowOsrMac::GetWindowHandle() const { return native_browser_view_; }

void BrowserWindowOsrMac::OnAfterCreated(CefRefPtr<CefBrowser>) {}

void BrowserWindowOsrMac::OnBeforeClose(CefRefPtr<CefBrowser>) {
  // Stops the off-screen callbacks once the browser is closing. The general delegate stays
  // attached until the destructor.
  static_cast<ClientHandlerOsr*>(client_handler_.get())->DetachOsrDelegate();
}

// Returning false makes the framework fall back to the rectangle from GetViewRect.
bool BrowserWindowOsrMac::GetRootScreenRect(CefRefPtr<CefBrowser>, CefRect&) { return false; }

// The origin stays at zero because the browser's coordinates are relative to the view. At scale 2
// a view 1600 backing pixels wide is reported as 800.
void BrowserWindowOsrMac::GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) {
  REQUIRE_MAIN_THREAD();
  rect.x = rect.y = 0;
  if (!native_browser_view_) {
    rect.width = rect.height = 1;
    return;
  }
  const float device_scale_factor = native_browser_view_->getDeviceScaleFactor();
  const NSRect bounds = native_browser_view_->bounds();
  const NSRect bounds_in_pixels = native_browser_view_->convertRectToBackingInternal(bounds);
  rect.width = DeviceToLogical(static_cast<int>(bounds_in_pixels.size.width), device_scale_factor);
  // The browser must not get an empty view, yet flooring can produce one: a single pixel at scale
  // 2 gives 0, which is raised to 1.
  if (rect.width == 0) rect.width = 1;
  rect.height =
      DeviceToLogical(static_cast<int>(bounds_in_pixels.size.height), device_scale_factor);
  if (rect.height == 0) rect.height = 1;
}

// Goes from logical pixels to device pixels, view, window and then screen. On a display with scale
// 2, a viewY of 100 becomes 200 pixels and 100 points again, and in a view 600 high the flip makes
// it 500.
bool BrowserWindowOsrMac::GetScreenPoint(CefRefPtr<CefBrowser>, int viewX, int viewY,
                                         int& screenX, int& screenY) {
  REQUIRE_MAIN_THREAD();
  if (!native_browser_view_) return false;
  const float device_scale_factor = native_browser_view_->getDeviceScaleFactor();
  NSPoint view_pt_in_pixels = NSMakePoint(LogicalToDevice(viewX, device_scale_factor),
                                          LogicalToDevice(viewY, device_scale_factor));
  NSPoint view_pt = native_browser_view_->convertPointFromBackingInternal(view_pt_in_pixels);
  // Flipped: the browser counts from the top.
  view_pt.y = native_browser_view_->bounds().size.height - view_pt.y;
  const NSPoint window_pt = native_browser_view_->convertPoint_toView(view_pt, nil);
  NSWindow* window = native_browser_view_->window();
  // Outside a window there is no screen position, so the origin is reported and still counts as an
  // answer.
  if (!window) {
    screenX = screenY = 0;
    return true;
  }
  // AppKit converts a rectangle here, so one of zero size stands for the point.
  const NSRect screen_rect = window->convertRectToScreen(NSMakeRect(window_pt.x, window_pt.y, 0, 0));
  screenX = static_cast<int>(screen_rect.origin.x);
  screenY = static_cast<int>(screen_rect.origin.y);
  return true;
}

bool BrowserWindowOsrMac::GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) {
  REQUIRE_MAIN_THREAD();
  if (!native_browser_view_) return false;
  CefRect view_rect;
  GetViewRect(browser, view_rect);
  screen_info.device_scale_factor = native_browser_view_->getDeviceScaleFactor();
  // The view is presented as the whole screen, so the browser places its popups within the area
  // that is painted.
  screen_info.rect = view_rect;
  screen_info.available_rect = view_rect;
  return true;
}

void BrowserWindowOsrMac::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  REQUIRE_MAIN_THREAD();
  if (!native_browser_view_) return;
  if (!show) {
    // The rectangles are cleared before the repaint is requested. OnPaint asks for the popup again
    // as long as its rectangle is not empty, and would draw the closed popup once more.
    renderer_.ClearPopupRects();
    browser->GetHost()->Invalidate(PET_VIEW);
  }
  renderer_.OnPopupShow(browser, show);
}

void BrowserWindowOsrMac::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  REQUIRE_MAIN_THREAD();
  if (!native_browser_view_) return;
  const float device_scale_factor = native_browser_view_->getDeviceScaleFactor();
  // The renderer works in the pixels of the paint buffers: (5, 10, 100, 50) at scale 2 is stored
  // as (10, 20, 200, 100).
  renderer_.OnPopupSize(browser, LogicalToDevice(rect, device_scale_factor));
}

void BrowserWindowOsrMac::OnPaint(CefRefPtr<CefBrowser> browser,
                                  CefRenderHandler::PaintElementType type,
                                  const CefRenderHandler::RectList& dirtyRects,
                                  const void* buffer, int width, int height) {
  REQUIRE_MAIN_THREAD();
  if (!native_browser_view_) return;
  // Both sides have to be this small for the paint to be skipped, so a buffer of 2 by 300 is still
  // drawn.
  if (width <= kMinPaintSize && height <= kMinPaintSize) return;
  if (width <= 0 || height <= 0 || buffer == nullptr) return;
  // This is the nested popup paint requested further down. The context is already current and the
  // outer call renders and swaps, so only the buffer is handed over.
  if (painting_popup_) {
    renderer_.OnPaint(browser, type, dirtyRects, buffer, width, height);
    return;
  }
  NSOpenGLContext* context = native_browser_view_->openGLContext();
  context->makeCurrentContext();
  renderer_.OnPaint(browser, type, dirtyRects, buffer, width, height);
  // A new page image has to be combined with the open popup, so the popup is repainted before the
  // frame is shown. The flag marks paints that arrive while Invalidate is running, and both images
  // then go out in a single frame.
  if (type == PET_VIEW && !renderer_.GetPopupRect().IsEmpty()) {
    painting_popup_ = true;
    browser->GetHost()->Invalidate(PET_POPUP);
    painting_popup_ = false;
  }
  renderer_.Render();
  NSOpenGLContext::clearCurrentContext();
  context->flushBuffer();
}

void BrowserWindowOsrMac::OnCursorChange(CefRefPtr<CefBrowser>, CefCursorHandle cursor,
                                         CefRenderHandler::CursorType, const CefCursorInfo&) {
  if (cursor) static_cast<NSCursor*>(cursor)->set();
}

bool BrowserWindowOsrMac::StartDragging(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> drag_data,
                                        CefRenderHandler::DragOperationsMask allowed_ops, int x,
                                        int y) {
  REQUIRE_MAIN_THREAD();
  // False tells the framework that no drag was started.
  if (!native_browser_view_) return false;
  const float device_scale_factor = native_browser_view_->getDeviceScaleFactor();
  const NSPoint point = native_browser_view_->convertPointFromBackingInternal(
      NSMakePoint(LogicalToDevice(x, device_scale_factor), LogicalToDevice(y, device_scale_factor)));
  return native_browser_view_->startDragging_allowedOps_point(drag_data, allowed_ops, point);
}

void BrowserWindowOsrMac::UpdateDragCursor(CefRefPtr<CefBrowser>,
                                           CefRenderHandler::DragOperation operation) {
  REQUIRE_MAIN_THREAD();
  if (native_browser_view_) native_browser_view_->setCurrentDragOp(operation);
}

// The character bounds go on in the browser's logical pixels, unlike the popup rectangle, which is
// scaled before it is handed over.
void BrowserWindowOsrMac::OnImeCompositionRangeChanged(
    CefRefPtr<CefBrowser>, const CefRange& selection_range,
    const CefRenderHandler::RectList& character_bounds) {
  REQUIRE_MAIN_THREAD();
  if (native_browser_view_) {
    native_browser_view_->ChangeCompositionRange_character_bounds(selection_range,
                                                                  character_bounds);
  }
}

void BrowserWindowOsrMac::UpdateAccessibilityTree(CefRefPtr<CefValue> value) {
  REQUIRE_MAIN_THREAD();
  if (native_browser_view_) native_browser_view_->UpdateAccessibilityTree(value);
}

}  // namespace client
