/*
 * Keeps the GTK widgets in step with the view model. Place finds the container the view belongs
 * in, turns the frame into top-left coordinates, and moves, sizes and shows or hides the widget; a
 * changed size goes on to the control inside. SetNative swaps which widget is shown, then places
 * the view and its subviews again. The NSView holds the pointer to its ViewWidget, which Of fills
 * on demand and Destroy clears.
 */
#include "ViewWidget.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "ControlWidgets.h"
#include "NativeDisplay.h"
#include "WindowWidget.h"

namespace platform {

namespace {

int Round(CGFloat value) { return static_cast<int>(std::lround(value)); }

// Where the view's widget belongs, and that container's height for turning
// the frame upside down; null when the view is shown nowhere.
GtkWidget* ParentContainer(NSView* view, CGFloat* height) {
  if (NSView* superview = view->superview()) {
    ViewWidget* parent = ViewWidget::Of(superview, false);
    // A superview without a widget is not given one here, and one showing a native widget has no
    // place for subviews; both count as shown nowhere.
    if (parent == nullptr || parent->has_native()) return nullptr;
    *height = superview->frame().size.height;
    return parent->box();
  }
  NSWindow* window = view->window();
  WindowWidget* window_widget = WindowWidget::Of(window);
  // Of answers null for a null window, so this order of tests keeps the window from being
  // dereferenced when there is none.
  if (window_widget == nullptr || window->contentView() != view) return nullptr;
  *height = window->contentRectForFrameRect(window->frame()).size.height;
  return window_widget->content_area();
}

void PutOrMove(GtkWidget* container, GtkWidget* child, int x, int y) {
  GtkWidget* current = gtk_widget_get_parent(child);
  // A GTK widget has one parent at a time, so it leaves the old container before it is put into
  // another.
  if (current != nullptr && current != container)
    gtk_container_remove(GTK_CONTAINER(current), child);
  const bool placed = current == container;
  if (GTK_IS_LAYOUT(container)) {
    if (placed)
      gtk_layout_move(GTK_LAYOUT(container), child, x, y);
    else
      gtk_layout_put(GTK_LAYOUT(container), child, x, y);
  } else if (placed) {
    gtk_fixed_move(GTK_FIXED(container), child, x, y);
  } else {
    gtk_fixed_put(GTK_FIXED(container), child, x, y);
  }
}

void TakeOut(GtkWidget* child) {
  if (GtkWidget* parent = gtk_widget_get_parent(child))
    gtk_container_remove(GTK_CONTAINER(parent), child);
}

}  // namespace

ViewWidget* ViewWidget::Of(NSView* view, bool create) {
  if (view == nullptr) return nullptr;
  if (view->widget_ == nullptr && create && OpenNativeDisplay()) view->widget_ = new ViewWidget(view);
  return view->widget_;
}

ViewWidget::ViewWidget(NSView* view) {
  // Sinking the floating reference makes it this object's own, so the box outlives being taken out
  // of a container.
  box_ = GTK_WIDGET(g_object_ref_sink(gtk_fixed_new()));
  control_kind_ = ControlKindOf(view);
  if (control_kind_ != kNoControl) {
    control_ = MakeControl(view, static_cast<ControlKind>(control_kind_));
    gtk_fixed_put(GTK_FIXED(box_), control_, 0, 0);
    gtk_widget_show(control_);
  }
}

ViewWidget::~ViewWidget() {
  if (native_ != nullptr) {
    TakeOut(native_);
    g_object_unref(native_);
  }
  TakeOut(box_);
  gtk_widget_destroy(box_);
  g_object_unref(box_);
}

void ViewWidget::Place(NSView* view) {
  CGFloat parent_height = 0;
  GtkWidget* container = ParentContainer(view, &parent_height);
  // A widget is made only when there is a container for it; an existing one is still fetched so
  // that it can be taken out.
  ViewWidget* widget = Of(view, container != nullptr);
  if (widget == nullptr) return;
  GtkWidget* shown = widget->shown();
  if (container == nullptr) {
    TakeOut(shown);
    return;
  }
  const NSRect frame = view->frame();
  const int width = std::max(0, Round(frame.size.width));
  const int height = std::max(0, Round(frame.size.height));
  // The model's y grows upwards and GTK's downwards: in a parent 100 high, a frame at y 10 with
  // height 30 has its top at 40, so it lands at 100 - 40 = 60.
  PutOrMove(container, shown, Round(frame.origin.x), Round(parent_height - NSMaxY(frame)));
  gtk_widget_set_size_request(shown, width, height);
  gtk_widget_set_visible(shown, !view->isHidden());
  // Both stored sizes start at -1, which no clamped size equals, so the first placement always
  // updates the control.
  if (width != widget->width_ || height != widget->height_) {
    widget->width_ = width;
    widget->height_ = height;
    widget->UpdateControl(view);
  }
}

void ViewWidget::PlaceSubviews(NSView* view) {
  if (Of(view, false) == nullptr) return;
  for (NSView* subview : view->subviews_) Place(subview);
}

void ViewWidget::ContentChanged(NSView* view) {
  if (ViewWidget* widget = Of(view, false)) widget->UpdateControl(view);
}

void ViewWidget::UpdateControl(NSView* view) {
  const int kind = ControlKindOf(view);
  if (kind != control_kind_) {
    if (control_ != nullptr) {
      DisconnectControl(view, control_);
      gtk_widget_destroy(control_);
    }
    control_kind_ = kind;
    control_ = MakeControl(view, static_cast<ControlKind>(kind));
    if (control_ != nullptr) {
      gtk_fixed_put(GTK_FIXED(box_), control_, 0, 0);
      gtk_widget_show(control_);
    }
  }
  if (control_ == nullptr) return;
  // ContentChanged can come before the first placement, while the sizes are still -1.
  const int width = std::max(0, width_), height = std::max(0, height_);
  gtk_widget_set_size_request(control_, width, height);
  platform::UpdateControl(view, control_, width, height);
}

void ViewWidget::Destroy(NSView* view) {
  ViewWidget* widget = view->widget_;
  if (widget == nullptr) return;
  view->widget_ = nullptr;
  if (widget->control_ != nullptr) DisconnectControl(view, widget->control_);
  delete widget;
}

void ViewWidget::SetNative(NSView* view, GtkWidget* widget) {
  if (widget == native_) return;
  // Taken out before native_ changes, because shown() would name the new widget afterwards and
  // leave the old one in its container.
  TakeOut(shown());
  if (native_ != nullptr) g_object_unref(native_);
  native_ = widget != nullptr ? GTK_WIDGET(g_object_ref_sink(widget)) : nullptr;
  // The reference taken above keeps the widget alive while it leaves whatever container it was in.
  if (native_ != nullptr) TakeOut(native_);
  Place(view);
  // The subviews are shown through the box only.
  for (NSView* subview : view->subviews_) Place(subview);
}

}  // namespace platform
