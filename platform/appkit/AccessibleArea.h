// The system's accessibility interface for views that answer the
// accessibility protocol: their widget's accessible object (ATK, which GTK's
// bridge offers to screen readers) lists the view's elements as objects of
// their own, with roles, names, states and the press action. Main thread.
#pragma once

#include <string>

#include "AppKit/NSAccessibility.h"

class NSView;
typedef struct _GtkWidget GtkWidget;

namespace platform {

// A drawing area whose accessible object offers `view`'s elements when the
// view answers the accessibility protocol. The caller owns the widget's
// floating reference, as with gtk_drawing_area_new.
GtkWidget* NewAccessibleArea(NSView* view);
// The view is going: its area's accessible object offers nothing from now on.
void DetachAccessibleArea(GtkWidget* area);

// Tells the accessible objects of `element` what the element posted: a
// changed value of a view means a new tree under it; a destroyed element
// becomes defunct; a focus change moves the focused state.
void NotifyAccessibleObjects(id element, NSString* notification);

// The role name the accessibility interface gives an element's role
// (for example "push button" for "AXButton"); "unknown" for any other.
const char* AccessibleRoleName(const std::string& role);

}  // namespace platform
