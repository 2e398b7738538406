// The GTK controls behind NSButton (GtkButton), NSTextField (GtkLabel, or
// GtkEntry when editable) and NSImageView (GtkImage). Main thread.
#pragma once

class NSView;
typedef struct _GtkWidget GtkWidget;

namespace platform {

enum ControlKind { kNoControl = 0, kButton, kLabel, kEntry, kImage };

ControlKind ControlKindOf(NSView* view);
// A new control of `kind` for `view` (floating); its signals reach the view
// until DisconnectControl.
GtkWidget* MakeControl(NSView* view, ControlKind kind);
// Brings `control` to the view's title, image, text and state at a size of
// `width` x `height`.
void UpdateControl(NSView* view, GtkWidget* control, int width, int height);
void DisconnectControl(NSView* view, GtkWidget* control);

}  // namespace platform
