/*
 * Carries the three texts and the image of a notification, each held by a reference that its
 * setter replaces.
 */
#include "AppKit/NSUserNotification.h"

#include "AppKit/NSImage.h"
#include "AssignRetained.h"
#include "Foundation/NSString.h"

NSUserNotification::~NSUserNotification() {
  // Storing null through the same helper that the setters use gives up each held reference.
  platform::AssignRetained<NSString>(title_, nullptr);
  platform::AssignRetained<NSString>(subtitle_, nullptr);
  platform::AssignRetained<NSString>(informative_text_, nullptr);
  platform::AssignRetained<NSImage>(content_image_, nullptr);
}

void NSUserNotification::setTitle(NSString* text) { platform::AssignRetained(title_, text); }
void NSUserNotification::setSubtitle(NSString* text) { platform::AssignRetained(subtitle_, text); }
void NSUserNotification::setInformativeText(NSString* text) {
  platform::AssignRetained(informative_text_, text);
}
void NSUserNotification::setContentImage(NSImage* image) {
  platform::AssignRetained(content_image_, image);
}
