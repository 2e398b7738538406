// The GTK widgets behind views, for the platform's own layers (the browser
// framework puts its web view here); the system's code never includes this.
#pragma once

class NSView;
class NSWindow;
typedef struct _GtkWidget GtkWidget;

namespace platform {

// The widget that shows `view` inside its window: the one set with
// SetNativeWidget, else the view's own container, made on first use. Main
// thread. Null while no display is open.
GtkWidget* NativeWidgetForView(NSView* view);

// Shows `view` through `widget` (a reference is taken) instead of a container
// of its own; the view's subviews are then not shown. The widget is placed at
// the view's frame and follows it as the view moves and resizes. Main thread.
// A null widget shows the view through its own container again.
void SetNativeWidget(NSView* view, GtkWidget* widget);

// The GtkWindow of `window`, or null. Main thread.
GtkWidget* NativeWindow(NSWindow* window);

}  // namespace platform
