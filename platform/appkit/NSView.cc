/*
 * Maintains a tree of views in which a parent holds a reference to each child and the child points
 * back without one. Size changes travel down the tree: setFrame calls resizeSubviewsWithOldSize,
 * which has each child work out its new frame from its mask and call setFrame in turn. Window
 * changes travel down through SetWindow, which also places the widgets, parents first.
 */
#include "AppKit/NSView.h"

#include <algorithm>

#include "AppKit/NSTrackingArea.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "ViewWidget.h"

namespace {

// One axis of a view inside its superview: the margin before it, its size
// and the margin after it. The change of the superview's size is shared by
// the flexible parts in proportion to their sizes (equally when all are 0).
void Distribute(CGFloat delta, const bool flexible[3], CGFloat parts[3]) {
  // With a delta of 100, a flexible width of 200 and a flexible trailing margin of 50 take 80 and
  // 20, while a fixed leading margin stays as it is. Negative parts weigh 0.
  CGFloat total = 0;
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    if (!flexible[i]) continue;
    total += std::max<CGFloat>(0, parts[i]);
    ++count;
  }
  if (count == 0) return;
  for (int i = 0; i < 3; ++i) {
    if (!flexible[i]) continue;
    const CGFloat share = total > 0 ? std::max<CGFloat>(0, parts[i]) / total : 1.0 / count;
    parts[i] += delta * share;
  }
}

}  // namespace

NSView::~NSView() {
  // A child may live on through other references, so its links to this view and the window are
  // cleared before the release.
  for (NSView* view : subviews_) {
    view->superview_ = nullptr;
    view->SetWindow(nullptr);
    view->release();
  }
  for (NSTrackingArea* area : tracking_areas_) area->release();
  if (tool_tip_ != nullptr) tool_tip_->release();
  platform::ViewWidget::Destroy(this);
}

NSView* NSView::initWithFrame(NSRect frame) {
  frame_ = frame;
  return this;
}

void NSView::setFrame(NSRect frame) {
  const NSSize old_size = frame_.size;
  frame_ = frame;
  platform::ViewWidget::Place(this);
  // A plain move ends here, because autoresizing depends only on the size.
  if (NSEqualSizes(old_size, frame.size)) return;
  // The old size is handed down because frame_ already holds the new one, which the children read
  // from their superview.
  if (autoresizes_subviews_) resizeSubviewsWithOldSize(old_size);
  // Top-left positions inside change with the height even where frames stay.
  platform::ViewWidget::PlaceSubviews(this);
  if (window_ != nullptr) updateTrackingAreas();
}

void NSView::setFrameOrigin(NSPoint origin) { setFrame(NSRect{origin, frame_.size}); }

void NSView::setFrameSize(NSSize size) { setFrame(NSRect{frame_.origin, size}); }

NSArray* NSView::subviews() const {
  return static_cast<NSArray*>(
      (new NSArray(std::vector<id>(subviews_.begin(), subviews_.end())))->autorelease());
}

void NSView::addSubview(NSView* view) {
  if (view == nullptr || view == this) return;
  // The removal releases the old parent's reference, which may be the last, so the new one is
  // taken first. Adding a view that is already a child moves it to the end of the list.
  view->retain();
  view->removeFromSuperview();
  subviews_.push_back(view);
  view->superview_ = this;
  view->SetWindow(window_);
}

void NSView::removeFromSuperview() {
  NSView* parent = superview_;
  if (parent == nullptr) return;
  auto it = std::find(parent->subviews_.begin(), parent->subviews_.end(), this);
  if (it != parent->subviews_.end()) parent->subviews_.erase(it);
  superview_ = nullptr;
  SetWindow(nullptr);
  // This gives up the parent's reference and may destroy the view, so it has to come last.
  release();
}

// Searches depth first and tests a view before its children, so the first match in that order wins
// when tags repeat.
NSView* NSView::viewWithTag(NSInteger tag) {
  if (this->tag() == tag) return this;
  for (NSView* view : subviews_) {
    if (NSView* found = view->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void NSView::setHidden(BOOL hidden) {
  hidden_ = hidden;
  platform::ViewWidget::Place(this);
}

BOOL NSView::isHiddenOrHasHiddenAncestor() const {
  for (const NSView* view = this; view != nullptr; view = view->superview_) {
    if (view->hidden_) return YES;
  }
  return NO;
}

void NSView::resizeSubviewsWithOldSize(NSSize old_size) {
  // A copy: a subview's resize may change the list.
  std::vector<NSView*> views = subviews_;
  // All are retained up front so that a view removed by an earlier one's resize is still alive at
  // its turn.
  for (NSView* view : views) view->retain();
  for (NSView* view : views) {
    view->resizeWithOldSuperviewSize(old_size);
    view->release();
  }
}

void NSView::resizeWithOldSuperviewSize(NSSize old_size) {
  // The null check also covers a view that lost its superview earlier in the same pass.
  if (superview_ == nullptr || autoresizing_mask_ == NSViewNotSizable) return;
  const NSSize new_size = superview_->frame_.size;
  const NSAutoresizingMaskOptions m = autoresizing_mask_;
  NSRect frame = frame_;

  const bool flex_x[3] = {(m & NSViewMinXMargin) != 0, (m & NSViewWidthSizable) != 0,
                          (m & NSViewMaxXMargin) != 0};
  // The trailing margin is what the old width leaves over: 80 for a view at 20, 200 wide, in a
  // superview 300 wide.
  CGFloat x[3] = {frame.origin.x, frame.size.width,
                  old_size.width - frame.origin.x - frame.size.width};
  Distribute(new_size.width - old_size.width, flex_x, x);

  const bool flex_y[3] = {(m & NSViewMinYMargin) != 0, (m & NSViewHeightSizable) != 0,
                          (m & NSViewMaxYMargin) != 0};
  CGFloat y[3] = {frame.origin.y, frame.size.height,
                  old_size.height - frame.origin.y - frame.size.height};
  Distribute(new_size.height - old_size.height, flex_y, y);

  // Shrinking can push a size below 0: a width of 50 that absorbs a delta of -100 alone becomes
  // -50 and is stored as 0.
  frame = NSMakeRect(x[0], y[0], std::max<CGFloat>(0, x[1]), std::max<CGFloat>(0, y[1]));
  setFrame(frame);
}

void NSView::setToolTip(NSString* tip) {
  if (tip != nullptr) tip->retain();
  if (tool_tip_ != nullptr) tool_tip_->release();
  tool_tip_ = tip;
}

void NSView::addTrackingArea(NSTrackingArea* area) {
  if (area == nullptr) return;
  // An area added twice is listed and retained twice, and each removal undoes one of them.
  tracking_areas_.push_back(static_cast<NSTrackingArea*>(area->retain()));
}

void NSView::removeTrackingArea(NSTrackingArea* area) {
  auto it = std::find(tracking_areas_.begin(), tracking_areas_.end(), area);
  if (it == tracking_areas_.end()) return;
  tracking_areas_.erase(it);
  area->release();
}

NSArray* NSView::trackingAreas() const {
  return static_cast<NSArray*>(
      (new NSArray(std::vector<id>(tracking_areas_.begin(), tracking_areas_.end())))
          ->autorelease());
}

void NSView::SetWindow(NSWindow* window) {
  const bool changed = window_ != window;
  // The window keeps its first responder without a reference, so a view that leaves must clear it
  // there.
  if (changed && window_ != nullptr && window_->firstResponder() == this)
    window_->makeFirstResponder(nullptr);
  window_ = window;
  // Before the subviews: theirs go into this view's widget.
  platform::ViewWidget::Place(this);
  for (NSView* view : subviews_) view->SetWindow(window);
  // Placing and the walk through the children happen even when the window is the same; the hooks
  // below run only on a change, children before parents.
  if (!changed) return;
  viewDidMoveToWindow();
  if (window != nullptr) updateTrackingAreas();
}

void NSView::CollectViews(std::vector<NSView*>* views) {
  views->push_back(this);
  for (NSView* view : subviews_) view->CollectViews(views);
}
