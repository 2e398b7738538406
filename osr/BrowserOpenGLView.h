// The view that stands in for a windowless browser: the renderer draws into
// its OpenGL context, and it turns mouse, key and scroll events into the
// browser's input. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "AppKit/NSAccessibility.h"
#include "AppKit/NSDragging.h"
#include "AppKit/NSPasteboard.h"
#include "AppKit/NSOpenGLView.h"
#include "AppKit/NSTouch.h"
#include "include/cef_browser.h"
#include "include/cef_drag_data.h"
#include "include/cef_values.h"

class CefTextInputClientOSRMac;
class NSNotification;
class NSTextInputContext;

namespace client {
class BrowserWindowOsrMac;
class OsrAccessibilityHelper;
class OsrRenderer;
}  // namespace client

class BrowserOpenGLView : public NSOpenGLView,
                          public NSAccessibilityElementProtocol,
                          public NSDraggingSource,
                          public NSDraggingDestination,
                          public NSPasteboardOwner {
 public:
  ~BrowserOpenGLView() override;

  // Nil when no OpenGL pixel format or context can be made.
  BrowserOpenGLView* initWithFrame_andBrowserWindow_andRenderer(
      NSRect frame, client::BrowserWindowOsrMac* browser_window, client::OsrRenderer* renderer);
  // From now on the view reaches neither the browser view nor the renderer.
  void detach();
  CefRefPtr<CefBrowser> getBrowser() const;
  NSTextInputContext* inputContext() override;

  // Geometry and scale factor.
  void setFrame(NSRect frame) override;
  NSPoint getClickPointForEvent(NSEvent* event) const;
  NSPoint flipWindowPointToView(NSPoint windowPoint) const;
  NSPoint convertPointToBackingInternal(NSPoint point) const;
  NSPoint convertPointFromBackingInternal(NSPoint point) const;
  NSRect convertRectToBackingInternal(NSRect rect) const;
  NSRect convertRectFromBackingInternal(NSRect rect) const;
  void setDeviceScaleFactor(float device_scale_factor);
  float getDeviceScaleFactor() const { return device_scale_factor_; }
  void resetDeviceScaleFactor();
  void windowDidChangeBackingProperties(NSNotification* notification);
  void drawRect(NSRect dirty_rect) override;

  // The open popup, in device pixels.
  bool isOverPopupWidgetX_andY(int x, int y) const;
  int getPopupXOffset() const;
  int getPopupYOffset() const;
  void applyPopupOffsetToX_andY(int* x, int* y) const;

  // Mouse, keys, scroll.
  void mouseDown(NSEvent* event) override;
  void rightMouseDown(NSEvent* event) override;
  void otherMouseDown(NSEvent* event) override;
  void mouseUp(NSEvent* event) override;
  void rightMouseUp(NSEvent* event) override;
  void otherMouseUp(NSEvent* event) override;
  void mouseMoved(NSEvent* event) override;
  void mouseDragged(NSEvent* event) override;
  void rightMouseDragged(NSEvent* event) override;
  void otherMouseDragged(NSEvent* event) override;
  void mouseEntered(NSEvent* event) override;
  void mouseExited(NSEvent* event) override;
  void keyDown(NSEvent* event) override;
  void keyUp(NSEvent* event) override;
  void flagsChanged(NSEvent* event) override;

  // Touch and scroll gestures (BrowserOpenGLViewGestures.cc).
  void touchesBeganWithEvent(NSEvent* event) override;
  void touchesMovedWithEvent(NSEvent* event) override;
  void touchesEndedWithEvent(NSEvent* event) override;
  void touchesCancelledWithEvent(NSEvent* event) override;
  void sendTouchEvent_touchPhase(NSEvent* event, NSTouchPhase phase);
  static cef_touch_event_type_t getTouchPhase(NSTouchPhase phase);
  // One touch as the browser gets it; needs the view's geometry only.
  void getTouchEvent_forTouch_modifiers(CefTouchEvent* touchEvent, NSTouch* touch,
                                        NSTouchPhase phase, int modifiers) const;
  // Caps Lock switches touch events on and off, when the program allows them.
  void toggleTouchEmulation(NSEvent* event);
  void scrollWheel(NSEvent* event) override;
  NSEvent* shortCircuitScrollWheelEvent(NSEvent* event);
  void sendScrollWheelEvet(NSEvent* event);
  bool hasScrollWheelMonitor() const { return endWheelMonitor_ != nil; }

  // Focus.
  BOOL acceptsFirstResponder() const override;
  BOOL canBecomeKeyView() const override;
  BOOL becomeFirstResponder() override;
  BOOL resignFirstResponder() override;

  // Event conversion.
  void getMouseEvent_forEvent(CefMouseEvent* mouseEvent, NSEvent* event) const;
  void getKeyEvent_forEvent(CefKeyEvent* keyEvent, NSEvent* event) const;
  static int getModifiersForEvent(NSEvent* event);
  static BOOL isKeyPadEvent(NSEvent* event);
  static BOOL isKeyUpEvent(NSEvent* event);

  // Drag and drop (BrowserOpenGLViewDrag.cc): the view is the platform's
  // drag source for drags the page starts, and the drag target for drags
  // over it.
  bool startDragging_allowedOps_point(CefRefPtr<CefDragData> drag_data, uint64_t allowed_ops,
                                      NSPoint point);
  void setCurrentDragOp(uint64_t op) { current_drag_op_ = op; }
  uint64_t currentDragOp() const { return current_drag_op_; }
  uint64_t currentAllowedOps() const { return current_allowed_ops_; }
  CefRefPtr<CefDragData> currentDragData() const { return current_drag_data_; }
  void fillPasteboard();
  void resetDragDrop();
  void pasteboard_provideDataForType(NSPasteboard* sender, NSString* type) override;
  NSArray* namesOfPromisedFilesDroppedAtDestination(NSURL* dropDestination) override;
  NSDragOperation draggingSession_sourceOperationMaskForDraggingContext(
      NSDraggingSession* session, NSDraggingContext context) override;
  void draggedImage_endedAt_operation(NSImage* image, NSPoint screenPoint,
                                      NSDragOperation operation) override;
  NSDragOperation draggingEntered(NSDraggingInfo* info) override;
  NSDragOperation draggingUpdated(NSDraggingInfo* info) override;
  void draggingExited(NSDraggingInfo* info) override;
  BOOL prepareForDragOperation(NSDraggingInfo* info) override;
  BOOL performDragOperation(NSDraggingInfo* info) override;
  void getMouseEvent_forDragInfo(CefMouseEvent* mouseEvent, NSDraggingInfo* info) const;
  void populateDropData_fromPasteboard(CefRefPtr<CefDragData> data, NSPasteboard* pboard);

  // Input method and accessibility hooks of the browser view.
  void ChangeCompositionRange_character_bounds(const CefRange& range,
                                               const std::vector<CefRect>& bounds);
  void UpdateAccessibilityTree(CefRefPtr<CefValue> value);

  // The view is the root of the page's accessibility tree once there is one.
  BOOL accessibilityIsIgnored() override;
  id accessibilityAttributeValue(NSString* attribute) override;
  id accessibilityFocusedUIElement() override;

 private:
  void sendMouseClick_button_isUp(NSEvent* event, cef_mouse_button_type_t type, bool isUp);
  // The click point in device pixels.
  void DevicePoint(NSEvent* event, int* x, int* y) const;

  client::BrowserWindowOsrMac* browser_window_ = nullptr;
  client::OsrRenderer* renderer_ = nullptr;
  NSPoint last_mouse_pos_;
  NSPoint cur_mouse_pos_;
  bool rotating_ = false;
  bool was_last_mouse_down_on_view_ = false;
  float device_scale_factor_ = 1.0f;
  CefRefPtr<CefDragData> current_drag_data_;
  uint64_t current_drag_op_ = 0;
  uint64_t current_allowed_ops_ = 0;
  NSPasteboard* pasteboard_ = nullptr;
  CFStringRef fileUTI_ = nullptr;
  NSTextInputContext* text_input_context_osr_mac_ = nullptr;
  CefTextInputClientOSRMac* text_input_client_ = nullptr;
  client::OsrAccessibilityHelper* accessibility_helper_ = nullptr;
  // The scroll gesture's monitor, between its began and ended phases.
  id endWheelMonitor_ = nil;
};
