/*
 * Hands out autoreleased fonts named system in the requested size.
 */
#include "AppKit/NSFont.h"

NSFont* NSFont::systemFontOfSize(CGFloat size) {
  return static_cast<NSFont*>((new NSFont("system", size))->autorelease());
}
