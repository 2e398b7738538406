// Views in a tree with frames in their superview's coordinates (origin at
// the bottom left). When a view's size changes, its subviews follow their
// autoresizing masks. Subviews are retained by their superview; the window
// and the superview are not retained by a view. In a window, each view is
// shown by GTK widgets that follow its frame (see AppKit/NativeWidget.h).
#pragma once

#include <vector>

#include "AppKit/NSResponder.h"
#include "Foundation/NSGeometry.h"

class NSArray;
class NSString;
class NSTrackingArea;
class NSWindow;
namespace platform {
class ViewWidget;
}

typedef NSUInteger NSAutoresizingMaskOptions;
enum : NSAutoresizingMaskOptions {
  NSViewNotSizable = 0,
  NSViewMinXMargin = 1,
  NSViewWidthSizable = 2,
  NSViewMaxXMargin = 4,
  NSViewMinYMargin = 8,
  NSViewHeightSizable = 16,
  NSViewMaxYMargin = 32,
};

class NSView : public NSResponder {
 public:
  NSView() = default;
  ~NSView() override;

  // For `new NSView`; returns this.
  virtual NSView* initWithFrame(NSRect frame);

  NSRect frame() const { return frame_; }
  virtual void setFrame(NSRect frame);
  void setFrameOrigin(NSPoint origin);
  void setFrameSize(NSSize size);
  NSRect bounds() const { return NSRect{NSZeroPoint, frame_.size}; }

  NSView* superview() const { return superview_; }
  NSArray* subviews() const;  // autoreleased, back to front
  // Takes `view` out of its old superview first.
  void addSubview(NSView* view);
  void removeFromSuperview();
  // This view or the first descendant (depth first) with `tag`.
  NSView* viewWithTag(NSInteger tag);
  virtual NSInteger tag() const { return -1; }

  void setHidden(BOOL hidden);
  BOOL isHidden() const { return hidden_; }
  BOOL isHiddenOrHasHiddenAncestor() const;

  NSAutoresizingMaskOptions autoresizingMask() const { return autoresizing_mask_; }
  void setAutoresizingMask(NSAutoresizingMaskOptions mask) { autoresizing_mask_ = mask; }
  BOOL autoresizesSubviews() const { return autoresizes_subviews_; }
  void setAutoresizesSubviews(BOOL flag) { autoresizes_subviews_ = flag; }
  void resizeSubviewsWithOldSize(NSSize old_size);
  virtual void resizeWithOldSuperviewSize(NSSize old_size);

  void setWantsLayer(BOOL flag) { wants_layer_ = flag; }
  BOOL wantsLayer() const { return wants_layer_; }
  void setNeedsDisplay(BOOL flag) { needs_display_ = flag; }
  BOOL needsDisplay() const { return needs_display_; }

  NSString* toolTip() const { return tool_tip_; }
  void setToolTip(NSString* tip);

  NSWindow* window() const { return window_; }

  // The view retains its tracking areas.
  void addTrackingArea(NSTrackingArea* area);
  void removeTrackingArea(NSTrackingArea* area);
  NSArray* trackingAreas() const;  // autoreleased
  // Called when the view joins a window and when its size changes.
  virtual void updateTrackingAreas() {}
  virtual void viewDidMoveToWindow() {}

  // The window of this view and its descendants (AppKit's own bookkeeping).
  void SetWindow(NSWindow* window);
  // Every view of this tree, this one first.
  void CollectViews(std::vector<NSView*>* views);

 private:
  friend class platform::ViewWidget;

  NSRect frame_;
  NSView* superview_ = nullptr;
  std::vector<NSView*> subviews_;
  std::vector<NSTrackingArea*> tracking_areas_;
  NSWindow* window_ = nullptr;
  NSString* tool_tip_ = nullptr;
  NSAutoresizingMaskOptions autoresizing_mask_ = NSViewNotSizable;
  bool autoresizes_subviews_ = true;
  bool hidden_ = false;
  bool wants_layer_ = false;
  bool needs_display_ = false;
  platform::ViewWidget* widget_ = nullptr;  // its GTK widgets, once shown
};
