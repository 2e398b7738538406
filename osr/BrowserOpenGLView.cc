/*
 * Turns AppKit events for an off-screen view into browser input, and answers focus, text input and
 * accessibility questions about the page. A mouse event goes from window coordinates to a top-left
 * view point, to device pixels, through the popup offset and on to logical pixels before it is
 * sent. Key presses take a detour through the text input context, which has to exist first;
 * releases go straight to the browser host. The handlers share two borrowed pointers, to the
 * browser view and the renderer, and detach() clears both, after which getBrowser() gives null and
 * input handlers return early.
 */
#include "BrowserOpenGLView.h"

#include "OsrAXNodeObject.h"
#include "OsrAccessibilityHelper.h"

#include <cmath>

#include "AppKit/NSEvent.h"
#include "AppKit/NSOpenGLContext.h"
#include "AppKit/NSOpenGLPixelFormat.h"
#include "AppKit/NSTextInputContext.h"
#include "AppKit/NSWindow.h"
#include "BrowserWindowOsrMac.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSNotificationCenter.h"
#include "OsrAXNodeObject.h"
#include "OsrAccessibilityHelper.h"
#include "OsrRenderer.h"
#include "TextInputClientOSRMac.h"

namespace {

constexpr float kMinScaleFactor = 1.0f;
constexpr float kMaxScaleFactor = 4.0f;

// Modifier bits and the flags they give.
struct ModifierFlag {
  NSEventModifierFlags bit;
  int flag;
};
// getModifiersForEvent scans the whole table, so flags add up: Shift and Command held together
// give EVENTFLAG_SHIFT_DOWN | EVENTFLAG_COMMAND_DOWN.
const ModifierFlag kModifierFlags[] = {
    {NSEventModifierFlagCapsLock, EVENTFLAG_CAPS_LOCK_ON},
    {NSEventModifierFlagShift, EVENTFLAG_SHIFT_DOWN},
    {NSEventModifierFlagControl, EVENTFLAG_CONTROL_DOWN},
    {NSEventModifierFlagOption, EVENTFLAG_ALT_DOWN},
    {NSEventModifierFlagCommand, EVENTFLAG_COMMAND_DOWN},
};

// Event types and the button they carry.
struct ButtonFlag {
  // Press, release and drag of one button. A plain move matches no row, so it carries no button
  // flag.
  NSEventType types[3];
  int flag;
};
const ButtonFlag kButtonFlags[] = {
    {{NSEventTypeLeftMouseDown, NSEventTypeLeftMouseUp, NSEventTypeLeftMouseDragged},
     EVENTFLAG_LEFT_MOUSE_BUTTON},
    {{NSEventTypeRightMouseDown, NSEventTypeRightMouseUp, NSEventTypeRightMouseDragged},
     EVENTFLAG_RIGHT_MOUSE_BUTTON},
    {{NSEventTypeOtherMouseDown, NSEventTypeOtherMouseUp, NSEventTypeOtherMouseDragged},
     EVENTFLAG_MIDDLE_MOUSE_BUTTON},
};

// Codes that isKeyPadEvent accepts as keypad keys even when the event lacks the numeric-pad
// modifier flag.
const uint16_t kKeyPadCodes[] = {65, 67, 69, 71, 75, 76, 78, 81, 82, 83,
                                 84, 85, 86, 87, 88, 89, 91, 92};

// Modifier keys and the bit that is clear when they are released.
struct ModifierKey {
  uint16_t key_code;
  NSEventModifierFlags bit;
};
// Looked up by isKeyUpEvent. Keys on the left and right of the keyboard have separate codes but
// share one bit, as 56 and 60 do for Shift.
const ModifierKey kModifierKeys[] = {
    {54, NSEventModifierFlagCommand}, {55, NSEventModifierFlagCommand},
    {56, NSEventModifierFlagShift},   {60, NSEventModifierFlagShift},
    {57, NSEventModifierFlagCapsLock}, {58, NSEventModifierFlagOption},
    {61, NSEventModifierFlagOption},  {59, NSEventModifierFlagControl},
    {62, NSEventModifierFlagControl}, {63, NSEventModifierFlagFunction},
};

// Guards the use of keyCode(): AppKit raises an exception when a mouse or other non-key event is
// asked for its key code.
bool IsKeyEventType(NSEventType type) {
  return type == NSEventTypeKeyDown || type == NSEventTypeKeyUp ||
         type == NSEventTypeFlagsChanged;
}

}  // namespace

BrowserOpenGLView::~BrowserOpenGLView() {
  // The monitor's handler reaches this view.
  if (endWheelMonitor_) NSEvent::removeMonitor(endWheelMonitor_);
  // Gives back the pasteboard and the type identifier that a drag may still hold.
  resetDragDrop();
  // The notification center keeps no strong reference to an observer, so the view has to take
  // itself off before it goes.
  NSNotificationCenter::defaultCenter()->removeObserver_name_object(
      this, NSWindowDidChangeBackingPropertiesNotification, nil);
  // inputContext() creates the client and the context together, so this one check covers both
  // references.
  if (text_input_context_osr_mac_) {
    text_input_client_->release();
    text_input_context_osr_mac_->release();
  }
  // Null after detach(), where the delete does nothing.
  delete accessibility_helper_;
}

// Sets up the OpenGL surface first and stores the pointers only once the base initializer has
// succeeded. The view does not own browser_window or renderer; the owner has to call detach()
// before either goes away.
BrowserOpenGLView* BrowserOpenGLView::initWithFrame_andBrowserWindow_andRenderer(
    NSRect frame, client::BrowserWindowOsrMac* browser_window, client::OsrRenderer* renderer) {
  // A list ended by zero, in which the depth attribute is followed by its value, 32 bits.
  const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADoubleBuffer,
                                                     NSOpenGLPFADepthSize, 32, 0};
  NSOpenGLPixelFormat* format = (new NSOpenGLPixelFormat)->initWithAttributes(attributes);
  NSOpenGLView* made = initWithFrame_pixelFormat(frame, format);
  // Balances the new above; the format is nil when the system offers none that fits.
  if (format) format->release();
  if (!made) return nullptr;
  browser_window_ = browser_window;
  renderer_ = renderer;
  rotating_ = false;
  device_scale_factor_ = 1.0f;
  // Without this the surface has one pixel per point, and on a Retina display the backing pixels
  // used for hit tests would not match what is drawn.
  setWantsBestResolutionOpenGLSurface(YES);
  resetDragDrop();
  // The kinds of drag this view accepts as a target. The first string must stay equal to
  // kDummyType in the drag code: fillPasteboard() declares it for each drag, so a drag begun here
  // is recognized when it passes over the view again.
  registerForDraggedTypes(NSArray::arrayWithObjects(
      {platform::MakeString("org.CEF.drag-dummy-type"), NSStringPboardType,
       NSFilenamesPboardType, NSPasteboardTypeString}));
  return this;
}

// AppKit may keep the view alive, and go on sending it events, after its owner is gone. Clearing
// the pointers turns those late events into early returns.
void BrowserOpenGLView::detach() {
  renderer_ = nullptr;
  browser_window_ = nullptr;
  if (text_input_client_) text_input_client_->detach();
  // The tree holds the browser; a detached view offers none.
  delete accessibility_helper_;
  // Must be cleared: the destructor deletes it again, and UpdateAccessibilityTree() takes a
  // non-null pointer for a live helper.
  accessibility_helper_ = nullptr;
}

// The single way to the browser for this class. The result can be null before the browser exists
// as well as after detach(), so callers test it each time.
CefRefPtr<CefBrowser> BrowserOpenGLView::getBrowser() const {
  return browser_window_ ? browser_window_->GetBrowser() : nullptr;
}

// Built on first request and then kept, along with its client. keyDown() ignores keys until this
// has run once.
NSTextInputContext* BrowserOpenGLView::inputContext() {
  if (!text_input_context_osr_mac_) {
    CefRefPtr<CefBrowser> browser = getBrowser();
    text_input_client_ = (new CefTextInputClientOSRMac)->initWithBrowser(&browser);
    text_input_context_osr_mac_ = (new NSTextInputContext)->initWithClient(text_input_client_);
  }
  return text_input_context_osr_mac_;
}

// ---- Geometry and scale factor ----

void BrowserOpenGLView::setFrame(NSRect frame) {
  // Without a browser the call returns before the base class sees the new frame.
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return;
  NSOpenGLView::setFrame(frame);
  // Comes after the base call, because WasResized() makes the browser ask for the view's size
  // again and it has to find the new one.
  browser->GetHost()->WasResized();
}

NSPoint BrowserOpenGLView::getClickPointForEvent(NSEvent* event) const {
  return flipWindowPointToView(event->locationInWindow());
}

// A nil source view means window coordinates. AppKit counts y from the bottom and the browser from
// the top, so in a view 600 points high y = 590 becomes 10.
NSPoint BrowserOpenGLView::flipWindowPointToView(NSPoint windowPoint) const {
  NSPoint point = convertPoint_fromView(windowPoint, nil);
  point.y = frame().size.height - point.y;
  return point;
}

// The conversions to and from backing pixels go through the view itself, so they follow the
// window's real scale and not device_scale_factor_.
NSPoint BrowserOpenGLView::convertPointToBackingInternal(NSPoint point) const {
  return convertPointToBacking(point);
}

NSPoint BrowserOpenGLView::convertPointFromBackingInternal(NSPoint point) const {
  return convertPointFromBacking(point);
}

NSRect BrowserOpenGLView::convertRectToBackingInternal(NSRect rect) const {
  return convertRectToBacking(rect);
}

NSRect BrowserOpenGLView::convertRectFromBackingInternal(NSRect rect) const {
  return convertRectFromBacking(rect);
}

void BrowserOpenGLView::setDeviceScaleFactor(float device_scale_factor) {
  // NaN fails both comparisons: it is refused as well.
  if (!(device_scale_factor >= kMinScaleFactor && device_scale_factor <= kMaxScaleFactor)) return;
  // An unchanged factor stops here and spares the browser a needless resize and repaint.
  if (device_scale_factor == device_scale_factor_) return;
  // Stored before the browser is told, since the notifications make it ask for screen data again
  // and this getter must already give the new factor.
  device_scale_factor_ = device_scale_factor;
  if (CefRefPtr<CefBrowser> browser = getBrowser()) {
    browser->GetHost()->NotifyScreenInfoChanged();
    browser->GetHost()->WasResized();
  }
}

// Takes the factor from the window, or 1.0 while the view is in none. The range check in
// setDeviceScaleFactor() still applies.
void BrowserOpenGLView::resetDeviceScaleFactor() {
  setDeviceScaleFactor(window() ? static_cast<float>(window()->backingScaleFactor()) : 1.0f);
}

void BrowserOpenGLView::windowDidChangeBackingProperties(NSNotification*) {
  // The drawable's pixels follow the window's.
  openGLContext()->update();
  // Moving from a standard to a Retina display takes the factor from 1 to 2 here, and the browser
  // is told to lay out and paint anew.
  resetDeviceScaleFactor();
}

void BrowserOpenGLView::drawRect(NSRect) {
  // Frames come from the browser view's paints; while resizing, a fresh one
  // is asked for.
  if (inLiveResize()) {
    // PET_VIEW asks for the page itself and leaves the popup out.
    if (CefRefPtr<CefBrowser> browser = getBrowser()) browser->GetHost()->Invalidate(PET_VIEW);
  }
}

// ---- Popup ----

bool BrowserOpenGLView::isOverPopupWidgetX_andY(int x, int y) const {
  if (!renderer_) return false;
  // Right and bottom edges lie outside: a popup at x = 10 with width 5 covers 10 to 14. An empty
  // rectangle contains no point, so a closed popup with zero size never matches.
  const CefRect& rc = renderer_->GetPopupRect();
  return x >= rc.x && x < rc.x + rc.width && y >= rc.y && y < rc.y + rc.height;
}

// How far the popup was moved from where the page wanted it. If the page asked for x = -20 and the
// popup is drawn at 0, the offset is -20.
int BrowserOpenGLView::getPopupXOffset() const {
  return renderer_ ? renderer_->GetRequestedPopupRect().x - renderer_->GetPopupRect().x : 0;
}

int BrowserOpenGLView::getPopupYOffset() const {
  return renderer_ ? renderer_->GetRequestedPopupRect().y - renderer_->GetPopupRect().y : 0;
}

// Maps a point on the drawn popup to the place where the page believes the popup is. With an
// offset of -20, x = 5 becomes -15. Points off the popup stay as they are. Both values are device
// pixels, like the popup's rectangle.
void BrowserOpenGLView::applyPopupOffsetToX_andY(int* x, int* y) const {
  if (isOverPopupWidgetX_andY(*x, *y)) {
    *x += getPopupXOffset();
    *y += getPopupYOffset();
  }
}

// ---- Mouse ----

void BrowserOpenGLView::mouseDown(NSEvent* event) { sendMouseClick_button_isUp(event, MBT_LEFT, false); }

void BrowserOpenGLView::rightMouseDown(NSEvent* event) {
  // The press is kept from the page; until the button is released, mouseMoved() feeds the movement
  // to the renderer.
  if (event->modifierFlags() & NSEventModifierFlagShift) {
    // Shift with the right button turns the page.
    cur_mouse_pos_ = last_mouse_pos_ = getClickPointForEvent(event);
    // Both positions start at the press, so the first movement is measured from there and the
    // picture does not jump.
    rotating_ = true;
    return;
  }
  sendMouseClick_button_isUp(event, MBT_RIGHT, false);
}

void BrowserOpenGLView::otherMouseDown(NSEvent* event) {
  sendMouseClick_button_isUp(event, MBT_MIDDLE, false);
}

void BrowserOpenGLView::mouseUp(NSEvent* event) { sendMouseClick_button_isUp(event, MBT_LEFT, true); }

void BrowserOpenGLView::rightMouseUp(NSEvent* event) {
  // Ends the rotation whether or not Shift is still held, and the page sees no release because it
  // saw no press.
  if (rotating_) {
    if (renderer_) renderer_->SetSpin(0, 0);
    rotating_ = false;
    setNeedsDisplay(YES);
    return;
  }
  sendMouseClick_button_isUp(event, MBT_RIGHT, true);
}

void BrowserOpenGLView::otherMouseUp(NSEvent* event) {
  sendMouseClick_button_isUp(event, MBT_MIDDLE, true);
}

// The common end of the move, drag and enter handlers. While rotating, the movement goes to the
// renderer and the page gets nothing.
void BrowserOpenGLView::mouseMoved(NSEvent* event) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return;
  if (rotating_) {
    cur_mouse_pos_ = getClickPointForEvent(event);
    if (renderer_) {
      renderer_->IncrementSpin(static_cast<float>(cur_mouse_pos_.x - last_mouse_pos_.x),
                               static_cast<float>(cur_mouse_pos_.y - last_mouse_pos_.y));
    }
    // Each step adds only the distance since the last event: positions 100, 110, 115 give 10 and
    // then 5.
    last_mouse_pos_ = cur_mouse_pos_;
    setNeedsDisplay(YES);
    return;
  }
  CefMouseEvent mouseEvent;
  getMouseEvent_forEvent(&mouseEvent, event);
  browser->GetHost()->SendMouseMoveEvent(mouseEvent, false);
}

void BrowserOpenGLView::mouseDragged(NSEvent* event) { mouseMoved(event); }
void BrowserOpenGLView::rightMouseDragged(NSEvent* event) { mouseMoved(event); }
void BrowserOpenGLView::otherMouseDragged(NSEvent* event) { mouseMoved(event); }
void BrowserOpenGLView::mouseEntered(NSEvent* event) { mouseMoved(event); }

void BrowserOpenGLView::mouseExited(NSEvent* event) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return;
  CefMouseEvent mouseEvent;
  getMouseEvent_forEvent(&mouseEvent, event);
  // True marks the pointer as having left the view, so the page can drop its hover state.
  browser->GetHost()->SendMouseMoveEvent(mouseEvent, true);
}

// Truncates toward zero. The result has no popup offset, which is what the popup hit test needs.
void BrowserOpenGLView::DevicePoint(NSEvent* event, int* x, int* y) const {
  const NSPoint point = convertPointToBackingInternal(getClickPointForEvent(event));
  *x = static_cast<int>(point.x);
  *y = static_cast<int>(point.y);
}

// Shared by the three buttons. The hit test uses the raw device point, while the event to be sent
// already has the popup offset applied.
void BrowserOpenGLView::sendMouseClick_button_isUp(NSEvent* event, cef_mouse_button_type_t type,
                                                   bool isUp) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return;
  CefMouseEvent mouseEvent;
  getMouseEvent_forEvent(&mouseEvent, event);
  int x = 0;
  int y = 0;
  DevicePoint(event, &x, &y);
  if (!isUp) {
    // Remembered from press to release. A press on the popup stores false, so its release is
    // delivered normally.
    was_last_mouse_down_on_view_ = !isOverPopupWidgetX_andY(x, y);
  } else if (was_last_mouse_down_on_view_ && isOverPopupWidgetX_andY(x, y) &&
             (getPopupXOffset() || getPopupYOffset())) {
    // A release over a shifted popup after a press on the page is no click.
    return;
  }
  browser->GetHost()->SendMouseClickEvent(mouseEvent, type, isUp,
                                          static_cast<int>(event->clickCount()));
}

// The order matters: the popup rectangles are in device pixels, so the offset has to be added
// before the scale is taken out.
void BrowserOpenGLView::getMouseEvent_forEvent(CefMouseEvent* mouseEvent, NSEvent* event) const {
  const float device_scale_factor = getDeviceScaleFactor();
  int x = 0;
  int y = 0;
  DevicePoint(event, &x, &y);
  applyPopupOffsetToX_andY(&x, &y);
  mouseEvent->x = client::DeviceToLogical(x, device_scale_factor);
  mouseEvent->y = client::DeviceToLogical(y, device_scale_factor);
  mouseEvent->modifiers = static_cast<uint32_t>(getModifiersForEvent(event));
}

int BrowserOpenGLView::getModifiersForEvent(NSEvent* event) {
  int modifiers = 0;
  for (const ModifierFlag& entry : kModifierFlags) {
    if (event->modifierFlags() & entry.bit) modifiers |= entry.flag;
  }
  // The type test must come first, since isKeyPadEvent() may read the key code.
  if (IsKeyEventType(event->type()) && isKeyPadEvent(event)) modifiers |= EVENTFLAG_IS_KEY_PAD;
  for (const ButtonFlag& entry : kButtonFlags) {
    for (NSEventType type : entry.types) {
      if (event->type() == type) modifiers |= entry.flag;
    }
  }
  return modifiers;
}

BOOL BrowserOpenGLView::isKeyPadEvent(NSEvent* event) {
  if (event->modifierFlags() & NSEventModifierFlagNumericPad) return YES;
  for (uint16_t code : kKeyPadCodes) {
    if (event->keyCode() == code) return YES;
  }
  return NO;
}

// A modifier key sends NSEventTypeFlagsChanged for both press and release, so the direction is
// read from its bit: code 56 with the Shift bit clear is a release, with the bit set a press. A
// code missing from the table counts as a press.
BOOL BrowserOpenGLView::isKeyUpEvent(NSEvent* event) {
  if (event->type() != NSEventTypeFlagsChanged) return event->type() == NSEventTypeKeyUp;
  for (const ModifierKey& key : kModifierKeys) {
    if (key.key_code == event->keyCode()) return (event->modifierFlags() & key.bit) == 0;
  }
  return NO;
}

// ---- Keys ----

void BrowserOpenGLView::getKeyEvent_forEvent(CefKeyEvent* keyEvent, NSEvent* event) const {
  // Characters may be read from these two types only; AppKit raises an exception for a
  // flags-changed event. They can be empty, for a dead key for example, and then the field keeps
  // its initial value.
  if (event->type() == NSEventTypeKeyDown || event->type() == NSEventTypeKeyUp) {
    if (!event->characters().empty()) keyEvent->character = event->characters()[0];
    if (!event->charactersIgnoringModifiers().empty()) {
      keyEvent->unmodified_character = event->charactersIgnoringModifiers()[0];
    }
  }
  if (event->type() == NSEventTypeFlagsChanged) {
    keyEvent->character = 0;
    keyEvent->unmodified_character = 0;
  }
  // The type field is left to the caller: keyUp() sets it, and keyDown() hands the event to the
  // text input client.
  keyEvent->native_key_code = event->keyCode();
  keyEvent->modifiers = static_cast<uint32_t>(getModifiersForEvent(event));
}

void BrowserOpenGLView::keyDown(NSEvent* event) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser || !text_input_context_osr_mac_) return;
  if (event->type() != NSEventTypeFlagsChanged && text_input_client_) {
    // The order is fixed. The context calls back into the client while it handles the event, so
    // the client has to be prepared before and can act on what it gathered afterwards.
    text_input_client_->HandleKeyEventBeforeTextInputClient(event);
    text_input_context_osr_mac_->handleEvent(event);
    CefKeyEvent keyEvent;
    getKeyEvent_forEvent(&keyEvent, event);
    text_input_client_->HandleKeyEventAfterTextInputClient(keyEvent);
  }
  // Reached for modifier presses too, which skip the text input above; this is how Caps Lock gets
  // there.
  toggleTouchEmulation(event);
}

void BrowserOpenGLView::keyUp(NSEvent* event) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return;
  CefKeyEvent keyEvent;
  getKeyEvent_forEvent(&keyEvent, event);
  keyEvent.type = KEYEVENT_KEYUP;
  browser->GetHost()->SendKeyEvent(keyEvent);
  toggleTouchEmulation(event);
}

// Sorts modifier changes into the ordinary key paths, which both accept events of this type.
void BrowserOpenGLView::flagsChanged(NSEvent* event) {
  if (isKeyUpEvent(event)) {
    keyUp(event);
  } else {
    keyDown(event);
  }
}

// ---- Focus ----

BOOL BrowserOpenGLView::acceptsFirstResponder() const { return getBrowser() ? YES : NO; }

BOOL BrowserOpenGLView::canBecomeKeyView() const { return getBrowser() ? YES : NO; }

BOOL BrowserOpenGLView::becomeFirstResponder() {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return NO;
  // Tells the page about focus, so that it can show its caret and selection as active.
  browser->GetHost()->SendFocusEvent(true);
  return NSOpenGLView::becomeFirstResponder();
}

BOOL BrowserOpenGLView::resignFirstResponder() {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return NO;
  browser->GetHost()->SendFocusEvent(false);
  return NSOpenGLView::resignFirstResponder();
}

// ---- Hooks of the browser view ----

void BrowserOpenGLView::ChangeCompositionRange_character_bounds(
    const CefRange& range, const std::vector<CefRect>& bounds) {
  // Dropped until inputContext() has made the client, as no composition can be running before
  // that.
  if (text_input_client_) text_input_client_->ChangeCompositionRange_character_bounds(range, bounds);
}

// The first value builds the helper and later ones update it. The notification is posted last, so
// that assistive programs which read the view in response find the new tree.
void BrowserOpenGLView::UpdateAccessibilityTree(CefRefPtr<CefValue> value) {
  if (!accessibility_helper_) {
    accessibility_helper_ = new client::OsrAccessibilityHelper(value, getBrowser(), this);
  } else {
    accessibility_helper_->UpdateAccessibilityTree(value);
  }
  NSAccessibilityPostNotification(this, NSAccessibilityValueChangedNotification);
}

// Hidden from assistive programs until the first tree arrives, and again after detach().
BOOL BrowserOpenGLView::accessibilityIsIgnored() { return accessibility_helper_ ? NO : YES; }

id BrowserOpenGLView::accessibilityAttributeValue(NSString* attribute) {
  if (!accessibility_helper_ || !attribute) {
    return NSAccessibilityElementProtocol::accessibilityAttributeValue(attribute);
  }
  // Can be null while a helper exists; the answers below then fall back to empty text and no
  // children.
  client::OsrAXNode* root = accessibility_helper_->GetRootNode();
  if (attribute->isEqual(NSAccessibilityRoleAttribute)) return NSAccessibilityGroupRole;
  if (attribute->isEqual(NSAccessibilityDescriptionAttribute)) {
    return platform::MakeString(root ? root->AxDescription() : std::string());
  }
  if (attribute->isEqual(NSAccessibilityValueAttribute)) {
    return platform::MakeString(root ? root->AxValue() : std::string());
  }
  if (attribute->isEqual(NSAccessibilityRoleDescriptionAttribute)) {
    return NSAccessibilityRoleDescriptionForUIElement(this);
  }
  if (attribute->isEqual(NSAccessibilityChildrenAttribute)) {
    // The page's root node is the view's one child. The null argument stands for a parent, which
    // the root does not have among the nodes.
    NSArray* children = root ? NSArray::arrayWithObjects({root->GetNativeAccessibleObject(nullptr)})
                             : NSArray::array();
    // Replaces children that are marked as ignored with their own nearest children that are not.
    return NSAccessibilityUnignoredChildren(children);
  }
  if (attribute->isEqual(NSAccessibilityWindowAttribute) ||
      attribute->isEqual(NSAccessibilityTopLevelUIElementAttribute)) {
    return window();
  }
  return NSAccessibilityElementProtocol::accessibilityAttributeValue(attribute);
}

// Nil when there is no tree or no node in it has focus.
id BrowserOpenGLView::accessibilityFocusedUIElement() {
  client::OsrAXNode* focused = accessibility_helper_ ? accessibility_helper_->GetFocusedNode() : nullptr;
  return focused ? focused->GetNativeAccessibleObject(nullptr) : nil;
}
