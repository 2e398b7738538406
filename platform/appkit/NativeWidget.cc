// Until views are shown through GTK, a view keeps the widget it was given.
#include "AppKit/NativeWidget.h"

#include <map>

namespace platform {
namespace {
std::map<NSView*, GtkWidget*>& Widgets() {
  static std::map<NSView*, GtkWidget*> widgets;
  return widgets;
}
}  // namespace

GtkWidget* NativeWidgetForView(NSView* view) {
  auto it = Widgets().find(view);
  return it == Widgets().end() ? nullptr : it->second;
}

void SetNativeWidget(NSView* view, GtkWidget* widget) { Widgets()[view] = widget; }

GtkWidget* NativeWindow(NSWindow*) { return nullptr; }

}  // namespace platform
