/*
 * Shows the frames of an OpenGL context in a GTK widget and converts between view, window and
 * pixel coordinates. The view creates its context, which asks DrawableSize how large its surface
 * must be. Each flush of the context queues a redraw of the widget, and DrawFrame then paints the
 * last frame that was read back. Without a native display there is no widget, but the context
 * still works.
 */
#include "AppKit/NSOpenGLView.h"

#include <gtk/gtk.h>

#include <cmath>
#include <vector>

#include "AppKit/NSOpenGLContext.h"
#include "AppKit/NSOpenGLPixelFormat.h"
#include "AppKit/NSWindow.h"
#include "AccessibleArea.h"
#include "AppKit/NativeWidget.h"
#include "NativeDisplay.h"

namespace {

// Paints the context's last frame over the area, scaled from its pixels to
// the area's size.
gboolean DrawFrame(GtkWidget* area, cairo_t* cr, gpointer data) {
  auto* view = static_cast<NSOpenGLView*>(data);
  int width = 0;
  int height = 0;
  const std::vector<uint8_t>& frame = view->openGLContext()->LastFrame(&width, &height);
  // Until the first flush there is no frame to paint.
  if (frame.empty() || width <= 0 || height <= 0) return FALSE;
  // Cairo borrows the frame's bytes without copying them, so the image must be gone before the
  // next flush; it is destroyed before this function returns.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(frame.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_save(cr);
  // A frame 400 pixels wide on an area 200 wide is scaled by 0.5.
  cairo_scale(cr, static_cast<double>(gtk_widget_get_allocated_width(area)) / width,
              static_cast<double>(gtk_widget_get_allocated_height(area)) / height);
  cairo_set_source_surface(cr, image, 0, 0);
  // Nearest sampling keeps pixels sharp instead of blending neighbours.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
  return TRUE;
}

}  // namespace

NSOpenGLView::~NSOpenGLView() {
  if (area_ != nullptr) {
    // Others may still hold the area, so the draw handler that carries this view is removed before
    // the view goes.
    g_signal_handlers_disconnect_by_data(area_, this);
    platform::DetachAccessibleArea(static_cast<GtkWidget*>(area_));
    g_object_unref(area_);
  }
  if (context_ != nullptr) {
    // The handler holds a bare pointer to the area, and the context may outlive this view.
    context_->SetPresentHandler(nullptr);
    context_->release();
  }
  if (format_ != nullptr) format_->release();
}

NSOpenGLView* NSOpenGLView::initWithFrame_pixelFormat(NSRect frame, NSOpenGLPixelFormat* format) {
  // The context is made first because without it the view cannot exist; a null format or a failed
  // context ends in a null result.
  NSOpenGLContext* context =
      format != nullptr ? (new NSOpenGLContext)->initWithFormat_shareContext(format, nullptr)
                        : nullptr;
  if (context == nullptr) {
    release();
    return nullptr;
  }
  initWithFrame(frame);
  format_ = static_cast<NSOpenGLPixelFormat*>(format->retain());
  // The view takes over the reference from new, whereas the caller's format above needs a retain.
  context_ = context;
  context_->setView(this);
  // Needs context_, since it installs the present handler there.
  ShowWidget();
  return this;
}

void NSOpenGLView::ShowWidget() {
  if (!platform::OpenNativeDisplay()) return;
  GtkWidget* area = platform::NewAccessibleArea(this);
  // Sinking the floating reference gives the view its own, which the destructor drops.
  area_ = g_object_ref_sink(area);
  g_signal_connect(area, "draw", G_CALLBACK(DrawFrame), this);
  platform::SetNativeWidget(this, area);
  gtk_widget_show(area);
  context_->SetPresentHandler([area] { gtk_widget_queue_draw(area); });
}

void NSOpenGLView::setWantsBestResolutionOpenGLSurface(BOOL flag) {
  best_resolution_ = flag;
  if (context_ != nullptr) context_->update();
}

void NSOpenGLView::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  // context_ is still null while initWithFrame runs, so it is checked.
  if (context_ != nullptr) context_->update();
}

NSSize NSOpenGLView::DrawableSize() const {
  // At a backing scale of 2, a view of 100.5 by 50 gets 201 by 100 pixels with best resolution and
  // 100 by 50 without.
  const CGFloat scale = best_resolution_ ? BackingScale() : 1;
  return NSMakeSize(std::floor(frame().size.width * scale), std::floor(frame().size.height * scale));
}

NSPoint NSOpenGLView::OriginInWindow() const {
  // Frame origins are summed up to, but not including, the topmost view. A view at (10, 20) in a
  // container at (5, 5) inside the content view gives (15, 25).
  NSPoint origin = NSZeroPoint;
  for (const NSView* view = this; view != nullptr; view = view->superview()) {
    // The content view sits at the window's origin.
    if (view->superview() == nullptr) break;
    origin.x += view->frame().origin.x;
    origin.y += view->frame().origin.y;
  }
  return origin;
}

NSPoint NSOpenGLView::convertPoint_fromView(NSPoint point, NSView* view) const {
  if (view != nullptr) return point;  // only window coordinates are converted here
  const NSPoint origin = OriginInWindow();
  return NSMakePoint(point.x - origin.x, point.y - origin.y);
}

NSPoint NSOpenGLView::convertPoint_toView(NSPoint point, NSView* view) const {
  // Mirrors convertPoint_fromView: a point for a given view comes back unchanged, and null means
  // window coordinates.
  if (view != nullptr) return point;
  const NSPoint origin = OriginInWindow();
  return NSMakePoint(point.x + origin.x, point.y + origin.y);
}

// A view outside a window counts one pixel per point.
CGFloat NSOpenGLView::BackingScale() const { return window() ? window()->backingScaleFactor() : 1; }

NSPoint NSOpenGLView::convertPointToBacking(NSPoint point) const {
  const CGFloat scale = BackingScale();
  return NSMakePoint(point.x * scale, point.y * scale);
}

NSPoint NSOpenGLView::convertPointFromBacking(NSPoint point) const {
  const CGFloat scale = BackingScale();
  return NSMakePoint(point.x / scale, point.y / scale);
}

NSRect NSOpenGLView::convertRectToBacking(NSRect rect) const {
  const CGFloat scale = BackingScale();
  return NSMakeRect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                    rect.size.height * scale);
}

NSRect NSOpenGLView::convertRectFromBacking(NSRect rect) const {
  const CGFloat scale = BackingScale();
  return NSMakeRect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale,
                    rect.size.height / scale);
}

std::vector<NSOpenGLView*> NSOpenGLView::InWindow(NSWindow* window) {
  std::vector<NSOpenGLView*> found;
  // A missing window or content view gives an empty list.
  if (window == nullptr || window->contentView() == nullptr) return found;
  std::vector<NSView*> views;
  window->contentView()->CollectViews(&views);
  for (NSView* view : views) {
    if (auto* gl_view = dynamic_cast<NSOpenGLView*>(view)) found.push_back(gl_view);
  }
  return found;
}
