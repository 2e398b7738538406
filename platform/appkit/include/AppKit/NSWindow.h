// Windows. A window has a frame on the one screen (origin at the bottom
// left), a content view, a style, and the states key, visible, miniaturised,
// zoomed and full screen. While a display is open, a GtkWindow shows it and
// follows each change; the model stays what the program and tests read. Its delegate (not retained) hears
// of every change as the platform tells it, synchronously, whether the
// program or a user (the hooks of AppKitTesting.h) caused it.
//
// Windows are made with `new` and initWithContentRect_styleMask_backing_defer
// and join NSApp->windows(); close takes them out again and, unless
// setReleasedWhenClosed(NO), releases them.
#pragma once

#include "AppKit/NSResponder.h"
#include "AppKit/NSWindowDelegate.h"
#include "Foundation/NSGeometry.h"

class NSButton;
class NSEvent;
class NSImage;
class NSPasteboard;
class NSColor;
class NSScreen;
class NSString;
class NSView;
namespace platform {
class WindowWidget;
}

typedef NSUInteger NSWindowStyleMask;
enum : NSWindowStyleMask {
  NSWindowStyleMaskBorderless = 0,
  NSWindowStyleMaskTitled = 1 << 0,
  NSWindowStyleMaskClosable = 1 << 1,
  NSWindowStyleMaskMiniaturizable = 1 << 2,
  NSWindowStyleMaskResizable = 1 << 3,
  NSWindowStyleMaskTexturedBackground = 1 << 8,
  NSWindowStyleMaskUnifiedTitleAndToolbar = 1 << 12,
  NSWindowStyleMaskFullScreen = 1 << 14,
  NSWindowStyleMaskFullSizeContentView = 1 << 15,
  // The older names.
  NSBorderlessWindowMask = NSWindowStyleMaskBorderless,
  NSTitledWindowMask = NSWindowStyleMaskTitled,
  NSClosableWindowMask = NSWindowStyleMaskClosable,
  NSMiniaturizableWindowMask = NSWindowStyleMaskMiniaturizable,
  NSResizableWindowMask = NSWindowStyleMaskResizable,
  NSTexturedBackgroundWindowMask = NSWindowStyleMaskTexturedBackground,
  NSUnifiedTitleAndToolbarWindowMask = NSWindowStyleMaskUnifiedTitleAndToolbar,
  NSFullScreenWindowMask = NSWindowStyleMaskFullScreen,
  NSFullSizeContentViewWindowMask = NSWindowStyleMaskFullSizeContentView,
};

enum NSBackingStoreType : NSUInteger {
  NSBackingStoreRetained = 0,
  NSBackingStoreNonretained = 1,
  NSBackingStoreBuffered = 2,
};

enum NSWindowButton : NSUInteger {
  NSWindowCloseButton = 0,
  NSWindowMiniaturizeButton = 1,
  NSWindowZoomButton = 2,
};

enum NSWindowTitleVisibility : NSInteger {
  NSWindowTitleVisible = 0,
  NSWindowTitleHidden = 1,
};

typedef NSUInteger NSWindowCollectionBehavior;
enum : NSWindowCollectionBehavior {
  NSWindowCollectionBehaviorDefault = 0,
  NSWindowCollectionBehaviorCanJoinAllSpaces = 1 << 0,
  NSWindowCollectionBehaviorMoveToActiveSpace = 1 << 1,
  NSWindowCollectionBehaviorManaged = 1 << 2,
  NSWindowCollectionBehaviorTransient = 1 << 3,
  NSWindowCollectionBehaviorStationary = 1 << 4,
  NSWindowCollectionBehaviorFullScreenPrimary = 1 << 7,
  NSWindowCollectionBehaviorFullScreenAuxiliary = 1 << 8,
  NSWindowCollectionBehaviorFullScreenNone = 1 << 9,
};

typedef NSInteger NSWindowLevel;
enum : NSWindowLevel {
  NSNormalWindowLevel = 0,
  NSFloatingWindowLevel = 3,
  NSModalPanelWindowLevel = 8,
  NSStatusWindowLevel = 25,
};

extern NSString* const NSWindowWillCloseNotification;
extern NSString* const NSWindowDidBecomeKeyNotification;
extern NSString* const NSWindowDidResignKeyNotification;
extern NSString* const NSWindowDidMiniaturizeNotification;
extern NSString* const NSWindowDidDeminiaturizeNotification;
extern NSString* const NSWindowDidResizeNotification;
extern NSString* const NSWindowDidChangeBackingPropertiesNotification;
extern NSString* const NSWindowDidMoveNotification;
extern NSString* const NSWindowWillEnterFullScreenNotification;
extern NSString* const NSWindowDidEnterFullScreenNotification;
extern NSString* const NSWindowWillExitFullScreenNotification;
extern NSString* const NSWindowDidExitFullScreenNotification;

class NSWindow : public NSResponder {
 public:
  // Height of the title bar of a titled window (none with full-size
  // content or in full screen).
  static constexpr CGFloat kTitleBarHeight = 22;

  NSWindow();
  ~NSWindow() override;

  // Main thread. For `new NSWindow` (or a class object's alloc); returns
  // this. The window is not yet on screen.
  NSWindow* initWithContentRect_styleMask_backing_defer(NSRect content_rect,
                                                        NSWindowStyleMask style,
                                                        NSBackingStoreType backing, BOOL defer);

  static NSRect frameRectForContentRect_styleMask(NSRect content, NSWindowStyleMask style);
  static NSRect contentRectForFrameRect_styleMask(NSRect frame, NSWindowStyleMask style);
  NSRect frameRectForContentRect(NSRect content) const;
  NSRect contentRectForFrameRect(NSRect frame) const;

  NSRect frame() const { return frame_; }
  void setFrame_display(NSRect frame, BOOL display);
  void setFrameOrigin(NSPoint origin);
  // Keeps the top left corner where it is.
  void setContentSize(NSSize size);
  // Centred across the screen's visible frame, somewhat above its middle.
  void center();

  // Limits of a user's resize (frame and content sizes).
  NSSize minSize() const { return min_size_; }
  void setMinSize(NSSize size);
  NSSize maxSize() const { return max_size_; }
  void setMaxSize(NSSize size);
  NSSize contentMinSize() const { return content_min_size_; }
  void setContentMinSize(NSSize size);
  NSSize contentMaxSize() const { return content_max_size_; }
  void setContentMaxSize(NSSize size);

  // The full-screen bit is the window's own: setStyleMask keeps it as it is.
  NSWindowStyleMask styleMask() const { return style_mask_; }
  void setStyleMask(NSWindowStyleMask mask);

  NSString* title() const;  // "" when never set
  void setTitle(NSString* title);

  NSView* contentView() const { return content_view_; }
  void setContentView(NSView* view);

  NSWindowDelegate* delegate() const { return delegate_; }
  void setDelegate(NSWindowDelegate* delegate) { delegate_ = delegate; }

  // Key: one window at a time. When the key window leaves the screen, the
  // frontmost other window that can be key becomes key.
  void makeKeyAndOrderFront(id sender);
  void makeKeyWindow();
  BOOL isKeyWindow() const;
  // Titled or resizable windows.
  virtual BOOL canBecomeKeyWindow() const;
  BOOL makeFirstResponder(NSResponder* responder);
  NSResponder* firstResponder() const { return first_responder_; }

  void orderFront(id sender);
  void orderOut(id sender);
  // On screen and not miniaturised.
  BOOL isVisible() const;

  void miniaturize(id sender);
  void deminiaturize(id sender);
  // The miniaturise button: nothing without a miniaturisable style.
  void performMiniaturize(id sender);
  BOOL isMiniaturized() const { return miniaturized_; }

  // Toggles between the standard frame (the screen's visible frame, within
  // the maximum size) and the frame the window had before.
  void zoom(id sender);
  // The zoom button: nothing without a resizable style.
  void performZoom(id sender);
  BOOL isZoomed() const;

  // Enters or leaves full screen (the frame becomes the screen's frame).
  void toggleFullScreen(id sender);

  // The close button: nothing without a closable style; closes only when
  // the delegate's windowShouldClose answers YES.
  void performClose(id sender);
  void close();
  void setReleasedWhenClosed(BOOL flag) { released_when_closed_ = flag; }
  BOOL isReleasedWhenClosed() const { return released_when_closed_; }

  void setTitleVisibility(NSWindowTitleVisibility visibility) { title_visibility_ = visibility; }
  NSWindowTitleVisibility titleVisibility() const { return title_visibility_; }
  void setTitlebarAppearsTransparent(BOOL flag) { titlebar_transparent_ = flag; }
  BOOL titlebarAppearsTransparent() const { return titlebar_transparent_; }
  // The title bar's buttons of a titled window (nil otherwise); each is
  // enabled when the style has its bit.
  NSButton* standardWindowButton(NSWindowButton button) const;

  void setBackgroundColor(NSColor* color);
  NSColor* backgroundColor() const;
  void setCollectionBehavior(NSWindowCollectionBehavior behavior) { collection_ = behavior; }
  NSWindowCollectionBehavior collectionBehavior() const { return collection_; }
  void setLevel(NSWindowLevel level);
  NSWindowLevel level() const { return level_; }
  void setAlphaValue(CGFloat alpha);
  CGFloat alphaValue() const { return alpha_; }
  NSScreen* screen() const;
  NSInteger windowNumber() const { return window_number_; }

  // The frame size a user's resize to `frame_size` ends at: within the
  // minimum and maximum sizes.
  NSSize ConstrainFrameSize(NSSize frame_size) const;
  // The frame zoom uses.
  NSRect StandardFrame() const;
  bool IsFullScreen() const { return (style_mask_ & NSWindowStyleMaskFullScreen) != 0; }

  // Backing store: pixels per point, 1 unless a test's screen says more;
  // a change posts NSWindowDidChangeBackingPropertiesNotification.
  CGFloat backingScaleFactor() const { return backing_scale_factor_; }
  void SetBackingScaleFactor(CGFloat factor);
  // Window coordinates (from the frame's bottom left) to the screen's.
  NSRect convertRectToScreen(NSRect rect) const;

  // Drag and drop (NSDragging.h): the old screen-to-window conversion, and
  // the modal drag session with `source` (an NSDraggingSource).
  NSPoint convertScreenToBase(NSPoint point) const;
  void dragImage_at_offset_event_pasteboard_source_slideBack(NSImage* image, NSPoint at,
                                                             NSSize offset, NSEvent* event,
                                                             NSPasteboard* pasteboard, id source,
                                                             BOOL slide_back);

 private:
  friend class platform::WindowWidget;

  void SetFrame(NSRect frame);
  // Brings the GtkWindow to the model's state.
  void SyncWidget();
  void LayoutContentView();
  void UpdateStandardButtons();
  void LoseKeyStatus();
  void Notify(void (NSWindowDelegate::*method)(NSNotification*), NSString* name);

  NSRect frame_;
  NSWindowStyleMask style_mask_ = NSWindowStyleMaskBorderless;
  NSString* title_ = nullptr;
  NSView* content_view_ = nullptr;
  NSWindowDelegate* delegate_ = nullptr;
  NSResponder* first_responder_ = nullptr;
  NSButton* buttons_[3] = {nullptr, nullptr, nullptr};
  NSColor* background_color_ = nullptr;
  NSSize min_size_;
  NSSize max_size_;
  NSSize content_min_size_;
  NSSize content_max_size_;
  NSRect user_frame_;          // before zooming
  NSRect before_full_screen_;  // before entering full screen
  bool has_user_frame_ = false;
  bool initialized_ = false;
  bool on_screen_ = false;
  bool miniaturized_ = false;
  bool closed_ = false;
  bool released_when_closed_ = true;
  bool titlebar_transparent_ = false;
  NSWindowTitleVisibility title_visibility_ = NSWindowTitleVisible;
  NSWindowCollectionBehavior collection_ = NSWindowCollectionBehaviorDefault;
  NSWindowLevel level_ = NSNormalWindowLevel;
  CGFloat alpha_ = 1;
  const NSInteger window_number_;
  platform::WindowWidget* widget_ = nullptr;
  CGFloat backing_scale_factor_ = 1;
};
