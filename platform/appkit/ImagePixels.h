// The pixels of an NSImage, for GTK. Main thread.
#pragma once

#include "AppKit/NSButton.h"

class NSImage;
typedef struct _GdkPixbuf GdkPixbuf;

namespace platform {

// A new reference to the image's pixels fitted into `width` x `height` as
// `scaling` says; null when the image has no pixels (no file, or not an image
// GdkPixbuf reads).
GdkPixbuf* ScaledPixels(NSImage* image, NSImageScaling scaling, int width, int height);

}  // namespace platform
