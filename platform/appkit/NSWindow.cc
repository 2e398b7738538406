/*
 * Keeps a window's frame, style and on-screen, miniaturised, closed and full-screen state, and
 * mirrors it to a platform widget through SyncWidget. After initialisation, frame changes go
 * through SetFrame, which lays out the content view and syncs the widget before it announces
 * anything. Key status lives in platform::WindowList, and a key window that leaves the screen
 * passes it on through LoseKeyStatus. Notify tells the delegate first and the notification centre
 * second; such handlers may drop references, so the methods that change key, miniaturised,
 * full-screen or closed state retain the window around them.
 */
#include "AppKit/NSWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "AppKit/NSButton.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSView.h"
#include "AssignRetained.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "PlatformLog.h"
#include "WindowList.h"
#include "WindowWidget.h"

// The text of each constant is its own name, taken from the macro argument.
#define WINDOW_NOTIFICATION(name) NSString* const name = platform::MakeConstantString(#name)

WINDOW_NOTIFICATION(NSWindowWillCloseNotification);
WINDOW_NOTIFICATION(NSWindowDidBecomeKeyNotification);
WINDOW_NOTIFICATION(NSWindowDidResignKeyNotification);
WINDOW_NOTIFICATION(NSWindowDidMiniaturizeNotification);
WINDOW_NOTIFICATION(NSWindowDidDeminiaturizeNotification);
WINDOW_NOTIFICATION(NSWindowDidResizeNotification);
WINDOW_NOTIFICATION(NSWindowDidMoveNotification);
WINDOW_NOTIFICATION(NSWindowWillEnterFullScreenNotification);
WINDOW_NOTIFICATION(NSWindowDidEnterFullScreenNotification);
WINDOW_NOTIFICATION(NSWindowWillExitFullScreenNotification);
WINDOW_NOTIFICATION(NSWindowDidExitFullScreenNotification);

#undef WINDOW_NOTIFICATION

namespace {

// Stands for no limit, so sums with the title bar height test for it first.
constexpr CGFloat kUnlimited = std::numeric_limits<CGFloat>::max();

// Numbers count up from 1 in order of construction, and the atomic keeps them distinct across
// threads.
std::atomic<NSInteger> g_next_window_number{1};

// This is the height a frame has beyond its content. Full-size content and full screen give 0 even
// for a titled window, so there the content covers the whole frame.
CGFloat TitleBarHeight(NSWindowStyleMask style) {
  if (!(style & NSWindowStyleMaskTitled)) return 0;
  if (style & (NSWindowStyleMaskFullSizeContentView | NSWindowStyleMaskFullScreen)) return 0;
  return NSWindow::kTitleBarHeight;
}

// Frames come from sums of whole points; a small tolerance absorbs rounding.
bool NearlyEqual(NSRect a, NSRect b) {
  constexpr CGFloat kTolerance = 0.01;
  return std::fabs(a.origin.x - b.origin.x) < kTolerance &&
         std::fabs(a.origin.y - b.origin.y) < kTolerance &&
         std::fabs(a.size.width - b.size.width) < kTolerance &&
         std::fabs(a.size.height - b.size.height) < kTolerance;
}

// Logs a request the window turns down; the callers then return without changing any state.
void Refuse(const char* what) { platform::LogPlatformError("AppKit", what); }

// The style bit that enables each standard button.
constexpr NSWindowStyleMask kButtonStyle[3] = {
    NSWindowStyleMaskClosable, NSWindowStyleMaskMiniaturizable, NSWindowStyleMaskResizable};

}  // namespace

NSWindow::NSWindow()
    : max_size_(NSMakeSize(kUnlimited, kUnlimited)),
      content_max_size_(NSMakeSize(kUnlimited, kUnlimited)),
      window_number_(g_next_window_number.fetch_add(1)) {}

NSWindow::~NSWindow() {
  // Leaving the list first keeps anything that walks it from reaching a window that is being torn
  // down.
  platform::WindowList::Remove(this);
  if (content_view_ != nullptr) {
    content_view_->SetWindow(nullptr);
    content_view_->release();
  }
  // After the content view left it: the GtkWindow takes its children along.
  delete widget_;
  widget_ = nullptr;
  // The slots stay null in a window that never had a title bar.
  for (NSButton*& button : buttons_) {
    if (button == nullptr) continue;
    button->SetWindow(nullptr);
    button->release();
  }
  platform::AssignRetained<NSString>(title_, nullptr);
  platform::AssignRetained<NSColor>(background_color_, nullptr);
}

NSWindow* NSWindow::initWithContentRect_styleMask_backing_defer(NSRect content_rect,
                                                                NSWindowStyleMask style,
                                                                NSBackingStoreType, BOOL) {
  // A second run would overwrite widget_ and content_view_ and lose what they point to.
  if (initialized_) {
    Refuse("initWithContentRect: the window is initialised already");
    return this;
  }
  initialized_ = true;
  // Full screen is entered through toggleFullScreen, which saves the frame to return to, so the
  // bit is dropped here.
  style_mask_ = style & ~static_cast<NSWindowStyleMask>(NSWindowStyleMaskFullScreen);
  // This reads style_mask_, which therefore has to be set first.
  frame_ = frameRectForContentRect(content_rect);
  // The widget is created before the content view joins the window, because SetWindow places the
  // view's widget.
  widget_ = platform::WindowWidget::Create(this);
  content_view_ = (new NSView)->initWithFrame(NSRect{NSZeroPoint, content_rect.size});
  content_view_->SetWindow(this);
  UpdateStandardButtons();
  platform::WindowList::Add(this);
  if (widget_ != nullptr) widget_->RebuildMenuBar();
  SyncWidget();
  return this;
}

NSRect NSWindow::frameRectForContentRect_styleMask(NSRect content, NSWindowStyleMask style) {
  // The origin is the bottom-left corner, so growing the height alone puts the bar on top.
  content.size.height += TitleBarHeight(style);
  return content;
}

NSRect NSWindow::contentRectForFrameRect_styleMask(NSRect frame, NSWindowStyleMask style) {
  // A frame lower than the title bar gives a content height of 0, and converting that back yields
  // a taller frame.
  frame.size.height = std::max<CGFloat>(0, frame.size.height - TitleBarHeight(style));
  return frame;
}

NSRect NSWindow::frameRectForContentRect(NSRect content) const {
  return frameRectForContentRect_styleMask(content, style_mask_);
}

NSRect NSWindow::contentRectForFrameRect(NSRect frame) const {
  return contentRectForFrameRect_styleMask(frame, style_mask_);
}

void NSWindow::setFrame_display(NSRect frame, BOOL) { SetFrame(frame); }

void NSWindow::setFrameOrigin(NSPoint origin) { SetFrame(NSRect{origin, frame_.size}); }

void NSWindow::setContentSize(NSSize size) {
  const NSSize frame_size = frameRectForContentRect(NSRect{NSZeroPoint, size}).size;
  // The top edge stays in place: with the top at 500, a new frame height of 300 puts the origin at
  // y 200.
  const CGFloat top = NSMaxY(frame_);
  SetFrame(
      NSMakeRect(frame_.origin.x, top - frame_size.height, frame_size.width, frame_size.height));
}

void NSWindow::center() {
  const NSRect visible = screen()->visibleFrame();
  const CGFloat x = visible.origin.x + (visible.size.width - frame_.size.width) / 2;
  // Two thirds of the spare height go below the window: of 300 points, 200 are below and 100
  // above, which places it a little over the middle.
  const CGFloat y = visible.origin.y + (visible.size.height - frame_.size.height) * 2 / 3;
  SetFrame(NSMakeRect(std::floor(x), std::floor(y), frame_.size.width, frame_.size.height));
}

void NSWindow::SetFrame(NSRect frame) {
  const NSRect old = frame_;
  // The frame is taken as given; the size limits are not applied here.
  frame_ = frame;
  LayoutContentView();
  SyncWidget();
  // Both tests use the local copies, so a handler that sets another frame during the resize notice
  // does not change whether the move is announced.
  if (!NSEqualSizes(old.size, frame.size))
    Notify(&NSWindowDelegate::windowDidResize, NSWindowDidResizeNotification);
  if (!NSEqualPoints(old.origin, frame.origin))
    Notify(&NSWindowDelegate::windowDidMove, NSWindowDidMoveNotification);
}

void NSWindow::LayoutContentView() {
  if (content_view_ == nullptr) return;
  content_view_->setFrame(NSRect{NSZeroPoint, contentRectForFrameRect(frame_).size});
}

void NSWindow::setStyleMask(NSWindowStyleMask mask) {
  const NSWindowStyleMask full_screen = NSWindowStyleMaskFullScreen;
  // The full-screen bit keeps its current value whatever the caller passes, so the style cannot
  // disagree with the saved frame.
  style_mask_ = (mask & ~full_screen) | (style_mask_ & full_screen);
  // The frame stays the same, so the content view absorbs any change in title bar height.
  LayoutContentView();
  UpdateStandardButtons();
  SyncWidget();
}

void NSWindow::UpdateStandardButtons() {
  // Buttons are made the first time the window is titled and kept from then on; a later style
  // change only enables or disables them.
  if (!(style_mask_ & NSWindowStyleMaskTitled)) return;
  for (int i = 0; i < 3; ++i) {
    if (buttons_[i] == nullptr) {
      // The left edges come out at 7, 27 and 47.
      buttons_[i] = (new NSButton)->initWithFrame(NSMakeRect(7 + 20 * i, 3, 14, 16));
      buttons_[i]->setBordered(NO);
      // The buttons are outside the content view's tree, so they are given the window directly and
      // the destructor detaches them itself.
      buttons_[i]->SetWindow(this);
    }
    buttons_[i]->setEnabled((style_mask_ & kButtonStyle[i]) != 0);
  }
}

NSString* NSWindow::title() const {
  return title_ != nullptr ? title_ : platform::MakeString(std::string());
}

void NSWindow::setTitle(NSString* title) {
  if (title == nullptr) {
    Refuse("setTitle: nil title refused");
    return;
  }
  platform::AssignRetained(title_, title);
  SyncWidget();
}

void NSWindow::setContentView(NSView* view) {
  // Null is ignored, so an initialised window keeps a content view until it is destroyed.
  if (view == nullptr || view == content_view_) return;
  // Taken before the view leaves its old superview, whose reference may be the last. It then
  // becomes the one that content_view_ owns.
  view->retain();
  view->removeFromSuperview();
  if (content_view_ != nullptr) {
    content_view_->SetWindow(nullptr);
    content_view_->release();
  }
  content_view_ = view;
  content_view_->SetWindow(this);
  // The view's own frame is replaced by the window's content area.
  LayoutContentView();
}

BOOL NSWindow::isKeyWindow() const { return platform::WindowList::Key() == this; }

BOOL NSWindow::canBecomeKeyWindow() const {
  // Either bit is enough, so an untitled window can become key if it is resizable.
  return (style_mask_ & (NSWindowStyleMaskTitled | NSWindowStyleMaskResizable)) != 0;
}

BOOL NSWindow::makeFirstResponder(NSResponder* responder) {
  // No reference is taken; a view clears this itself in NSView::SetWindow when it leaves the
  // window.
  first_responder_ = responder;
  return YES;
}

void NSWindow::makeKeyWindow() {
  if (closed_ || miniaturized_ || !canBecomeKeyWindow()) return;
  NSWindow* old = platform::WindowList::Key();
  if (old == this) return;
  // The list changes before anyone is told, so isKeyWindow already gives the new answer inside the
  // handlers.
  platform::WindowList::SetKey(this);
  SyncWidget();
  if (old != nullptr) old->SyncWidget();
  retain();
  if (old != nullptr) {
    // A handler may close or release either window, so both are held while the notices go out. The
    // old window resigns before the new one is announced.
    old->retain();
    old->Notify(&NSWindowDelegate::windowDidResignKey, NSWindowDidResignKeyNotification);
    old->release();
  }
  Notify(&NSWindowDelegate::windowDidBecomeKey, NSWindowDidBecomeKeyNotification);
  release();
}

void NSWindow::makeKeyAndOrderFront(id sender) {
  // Deminiaturising already brings the window to the front and makes it key.
  if (miniaturized_) {
    deminiaturize(sender);
    return;
  }
  orderFront(sender);
  makeKeyWindow();
}

// The key window leaving the screen hands key status on.
void NSWindow::LoseKeyStatus() {
  if (platform::WindowList::Key() != this) return;
  // Clearing the key window first keeps makeKeyWindow on the next window from announcing this
  // resignation a second time.
  platform::WindowList::SetKey(nullptr);
  SyncWidget();
  retain();
  Notify(&NSWindowDelegate::windowDidResignKey, NSWindowDidResignKeyNotification);
  // The candidate is looked up after the handlers ran, so it reflects windows they closed or hid.
  if (NSWindow* next = platform::WindowList::NextKeyCandidate(this)) next->makeKeyWindow();
  release();
}

void NSWindow::orderFront(id) {
  if (!initialized_) return;
  // Closing took the window off the list, so it must be added again before it can be brought to
  // the front.
  if (closed_) {
    closed_ = false;
    platform::WindowList::Add(this);
  }
  on_screen_ = true;
  platform::WindowList::BringToFront(this);
  SyncWidget();
}

void NSWindow::orderOut(id) {
  on_screen_ = false;
  platform::WindowList::RemoveFromScreen(this);
  SyncWidget();
  // Comes after the state change, so the handlers already see the window as not visible.
  LoseKeyStatus();
}

BOOL NSWindow::isVisible() const { return on_screen_ && !miniaturized_ && !closed_; }

void NSWindow::miniaturize(id) {
  if (miniaturized_ || closed_ || !initialized_) return;
  if (IsFullScreen()) {
    Refuse("miniaturize: not in full screen");
    return;
  }
  retain();
  // Set before key status is passed on, because makeKeyWindow turns a miniaturised window away and
  // so cannot hand it straight back.
  miniaturized_ = true;
  // A miniaturised window still counts as on screen, although isVisible reports NO for it.
  on_screen_ = true;
  SyncWidget();
  LoseKeyStatus();
  Notify(&NSWindowDelegate::windowDidMiniaturize, NSWindowDidMiniaturizeNotification);
  release();
}

void NSWindow::deminiaturize(id) {
  if (!miniaturized_ || closed_) return;
  retain();
  // Must be cleared before makeKeyWindow below, which does nothing for a miniaturised window.
  miniaturized_ = false;
  on_screen_ = true;
  platform::WindowList::BringToFront(this);
  SyncWidget();
  Notify(&NSWindowDelegate::windowDidDeminiaturize, NSWindowDidDeminiaturizeNotification);
  makeKeyWindow();
  release();
}

void NSWindow::performMiniaturize(id sender) {
  if (!(style_mask_ & NSWindowStyleMaskMiniaturizable)) {
    Refuse("performMiniaturize: the window has no miniaturise button");
    return;
  }
  miniaturize(sender);
}

NSSize NSWindow::ConstrainFrameSize(NSSize size) const {
  // The maximum is applied last and wins over a larger minimum: limits of 200 and 150 give 150.
  // The content limits follow the frame limits and win over them in the same way.
  size.width = std::min(std::max(size.width, min_size_.width), max_size_.width);
  size.height = std::min(std::max(size.height, min_size_.height), max_size_.height);
  const CGFloat bar = TitleBarHeight(style_mask_);
  // Content heights are compared as frame heights, so the bar is added, except to a limit that
  // stands for none.
  const CGFloat max_height =
      content_max_size_.height >= kUnlimited - bar ? kUnlimited : content_max_size_.height + bar;
  size.width = std::min(std::max(size.width, content_min_size_.width), content_max_size_.width);
  size.height = std::min(std::max(size.height, content_min_size_.height + bar), max_height);
  return size;
}

// The standard frame is the visible screen area cut to the maximum sizes and held at its top left.
// In an area 800 high with its bottom at 0, a maximum height of 600 gives y 200.
NSRect NSWindow::StandardFrame() const {
  const NSRect visible = screen()->visibleFrame();
  NSSize size = visible.size;
  size.width = std::min(size.width, std::min(max_size_.width, content_max_size_.width));
  size.height = std::min(size.height, max_size_.height);
  const CGFloat bar = TitleBarHeight(style_mask_);
  if (content_max_size_.height < kUnlimited - bar)
    size.height = std::min(size.height, content_max_size_.height + bar);
  return NSMakeRect(visible.origin.x, NSMaxY(visible) - size.height, size.width, size.height);
}

// Zoom is not a stored state: a window whose frame matches the standard one counts as zoomed,
// however it got there.
BOOL NSWindow::isZoomed() const {
  return initialized_ && !IsFullScreen() && NearlyEqual(frame_, StandardFrame());
}

void NSWindow::zoom(id) {
  if (closed_ || miniaturized_ || IsFullScreen() || !initialized_) return;
  if (isZoomed()) {
    // Without a saved frame there is nothing to go back to, so the window stays where it is.
    if (has_user_frame_) {
      // Cleared before SetFrame, whose handlers may zoom again and save a new frame.
      has_user_frame_ = false;
      SetFrame(user_frame_);
    }
    return;
  }
  user_frame_ = frame_;
  has_user_frame_ = true;
  SetFrame(StandardFrame());
}

void NSWindow::performZoom(id sender) {
  if (!(style_mask_ & NSWindowStyleMaskResizable)) {
    Refuse("performZoom: the window has no zoom button");
    return;
  }
  zoom(sender);
}

void NSWindow::toggleFullScreen(id) {
  if (closed_ || miniaturized_ || !initialized_) {
    Refuse("toggleFullScreen: the window is not on screen");
    return;
  }
  if (collection_ & NSWindowCollectionBehaviorFullScreenNone) {
    Refuse("toggleFullScreen: the window does not go full screen");
    return;
  }
  retain();
  if (!IsFullScreen()) {
    Notify(&NSWindowDelegate::windowWillEnterFullScreen, NSWindowWillEnterFullScreenNotification);
    // Saved after the first notice, so a frame set by its handler is the one restored later.
    before_full_screen_ = frame_;
    // The bit has to be set before SetFrame, because the layout then counts no title bar and the
    // content fills the screen.
    style_mask_ |= NSWindowStyleMaskFullScreen;
    SetFrame(screen()->frame());
    Notify(&NSWindowDelegate::windowDidEnterFullScreen, NSWindowDidEnterFullScreenNotification);
  } else {
    Notify(&NSWindowDelegate::windowWillExitFullScreen, NSWindowWillExitFullScreenNotification);
    // Cleared before the old frame returns, so the layout leaves room for the title bar again.
    style_mask_ &= ~static_cast<NSWindowStyleMask>(NSWindowStyleMaskFullScreen);
    SetFrame(before_full_screen_);
    Notify(&NSWindowDelegate::windowDidExitFullScreen, NSWindowDidExitFullScreenNotification);
  }
  release();
}

// Unlike close, this needs the closable style and the delegate's consent. The window is held
// because the delegate may release it while answering.
void NSWindow::performClose(id) {
  if (closed_ || !initialized_) return;
  if (!(style_mask_ & NSWindowStyleMaskClosable)) {
    Refuse("performClose: the window has no close button");
    return;
  }
  retain();
  const BOOL should_close = delegate_ == nullptr || delegate_->windowShouldClose(this);
  if (should_close) close();
  release();
}

void NSWindow::close() {
  if (closed_ || !initialized_) return;
  retain();
  Notify(&NSWindowDelegate::windowWillClose, NSWindowWillCloseNotification);
  // Set before key status is passed on, so that makeKeyWindow refuses this window from here on.
  closed_ = true;
  on_screen_ = false;
  platform::WindowList::RemoveFromScreen(this);
  SyncWidget();
  LoseKeyStatus();
  platform::WindowList::Remove(this);
  // Read into a local because the next release may destroy the window. The second release gives up
  // a reference beyond the one taken above, so a caller without its own must not touch the window
  // after closing it.
  const bool release_now = released_when_closed_;
  release();
  if (release_now) release();
}

NSButton* NSWindow::standardWindowButton(NSWindowButton button) const {
  // Kinds beyond the first three give null, as do all of them in a window that was never titled.
  return button < 3 ? buttons_[button] : nullptr;
}

void NSWindow::setBackgroundColor(NSColor* color) {
  platform::AssignRetained(background_color_, color);
  SyncWidget();
}

NSColor* NSWindow::backgroundColor() const {
  return background_color_ != nullptr ? background_color_ : NSColor::whiteColor();
}

void NSWindow::setAlphaValue(CGFloat alpha) {
  // Values are clamped to 0 through 1, so 1.5 is stored as 1.
  alpha_ = std::min<CGFloat>(1, std::max<CGFloat>(0, alpha));
  SyncWidget();
}

void NSWindow::setLevel(NSWindowLevel level) {
  level_ = level;
  SyncWidget();
}

void NSWindow::setMinSize(NSSize size) {
  min_size_ = size;
  SyncWidget();
}

void NSWindow::setMaxSize(NSSize size) {
  max_size_ = size;
  SyncWidget();
}

void NSWindow::setContentMinSize(NSSize size) {
  content_min_size_ = size;
  SyncWidget();
}

void NSWindow::setContentMaxSize(NSSize size) {
  content_max_size_ = size;
  SyncWidget();
}

void NSWindow::SyncWidget() {
  // The widget may be null, and then the change of state stands alone.
  if (widget_ != nullptr) widget_->Sync();
}

// Centring, zooming and full screen all measure against the main screen, wherever the window is.
NSScreen* NSWindow::screen() const { return NSScreen::mainScreen(); }

// The member pointer selects the delegate method, so one function serves all events. The delegate
// and the observers get the same notification object, and the reference from its creation is given
// up at the end.
void NSWindow::Notify(void (NSWindowDelegate::*method)(NSNotification*), NSString* name) {
  NSNotification* notification = new NSNotification(name, this);
  if (delegate_ != nullptr) (delegate_->*method)(notification);
  NSNotificationCenter::defaultCenter()->postNotification(notification);
  notification->release();
}
