/*
 * Lets platform code reach the GTK widgets behind views and windows. The view calls make a widget
 * when a display can be opened; the window calls only read one that exists and otherwise answer
 * null or an empty list.
 */
#include "AppKit/NativeWidget.h"

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "PlatformLog.h"
#include "ViewWidget.h"
#include "WindowWidget.h"

namespace platform {

GtkWidget* NativeWidgetForView(NSView* view) {
  ViewWidget* widget = ViewWidget::Of(view, true);
  if (widget == nullptr) return nullptr;
  // Placing comes first, so the caller gets a widget already sized and positioned, or without a
  // parent when the view is shown nowhere.
  ViewWidget::Place(view);
  return widget->shown();
}

void SetNativeWidget(NSView* view, GtkWidget* widget) {
  ViewWidget* view_widget = ViewWidget::Of(view, true);
  if (view_widget == nullptr) {
    LogPlatformError("AppKit", "SetNativeWidget: no view, or no display");
    return;
  }
  view_widget->SetNative(view, widget);
}

GtkWidget* NativeWindow(NSWindow* window) {
  WindowWidget* widget = WindowWidget::Of(window);
  return widget != nullptr ? widget->window() : nullptr;
}

std::vector<std::string> NativeWindowRequests(NSWindow* window) {
  WindowWidget* widget = WindowWidget::Of(window);
  return widget != nullptr ? widget->requests() : std::vector<std::string>();
}

}  // namespace platform
