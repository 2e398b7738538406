// An alert as a modal GtkMessageDialog. Main thread.
#pragma once

#include "AppKit/NSAlert.h"

namespace platform {

// Shows `alert` over the key window and waits for a person's answer: 1000 +
// the index of the button chosen. Closing the dialog answers like a button
// titled "Cancel", or the first button when there is none.
NSModalResponse RunAlertDialog(NSAlert* alert);

}  // namespace platform
