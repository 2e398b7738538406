/*
 * Swaps a button's picture as the pointer and the active state change. Three retained pictures are
 * held, and a tracking area reports the pointer entering and leaving. The button starts inactive,
 * so those events change nothing until setActive(YES) is called. Set the pictures before using the
 * state setters, which show whatever is stored.
 */
#include "MyNSButton.h"

#include "AppKit/NSImage.h"
#include "AppKit/NSTrackingArea.h"
#include "Foundation/NSString.h"

namespace {

// Keeps a retained picture in `slot`; a missing resource leaves nil.
void Keep(NSImage*& slot, NSImage* image) {
  // Retaining the new picture before releasing the old keeps it alive when both are the same
  // object.
  if (image != nullptr) image->retain();
  if (slot != nullptr) slot->release();
  slot = image;
}

}  // namespace

MyNSButton::~MyNSButton() {
  Keep(imgNormal, nullptr);
  Keep(imgHover, nullptr);
  Keep(imgDisable, nullptr);
  if (mouseTrackingArea != nullptr) {
    removeTrackingArea(mouseTrackingArea);
    mouseTrackingArea->release();
  }
}

void MyNSButton::setButtonImage_hover_disable_tip(NSString* normal, NSString* hover,
                                                  NSString* disable, NSString* tip) {
  Keep(imgNormal, NSImage::imageNamed(normal));
  Keep(imgHover, NSImage::imageNamed(hover));
  Keep(imgDisable, NSImage::imageNamed(disable));
  setImage(imgNormal);
  setAlternateImage(imgHover);
  setToolTip(tip);
}

void MyNSButton::setHover(BOOL hover) {
  hover_ = hover;
  setImage(hover ? imgHover : imgNormal);
}

void MyNSButton::setActive(BOOL active) {
  active_ = active;
  // Activating shows the normal picture even with the pointer already inside; the hover picture
  // returns at the next entry.
  setImage(active ? imgNormal : imgDisable);
  setEnabled(active);
}

void MyNSButton::updateTrackingAreas() {
  NSButton::updateTrackingAreas();
  // An area keeps the rectangle it was made with, so after a change of geometry it is replaced by
  // one with the current bounds. Without removing the old one, events would arrive twice.
  if (mouseTrackingArea != nullptr) {
    removeTrackingArea(mouseTrackingArea);
    mouseTrackingArea->release();
  }
  mouseTrackingArea = (new NSTrackingArea)
                          ->initWithRect_options_owner_userInfo(
                              bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways,
                              this, nullptr);
  addTrackingArea(mouseTrackingArea);
}

void MyNSButton::mouseEntered(NSEvent*) {
  if (active_) setHover(YES);
}

void MyNSButton::mouseExited(NSEvent*) {
  if (active_) setHover(NO);
}
