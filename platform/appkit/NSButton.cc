/*
 * Holds a button's title, images and look, and retains the objects it is given. Setting the title,
 * image, border or scaling is reported to the view widget, and a click is passed on as the
 * control's action.
 */
#include "AppKit/NSButton.h"

#include "AppKit/NSImage.h"
#include "AssignRetained.h"
#include "Foundation/NSString.h"
#include "ViewWidget.h"

NSButton::~NSButton() {
  platform::AssignRetained<NSString>(title_, nullptr);
  platform::AssignRetained<NSImage>(image_, nullptr);
  platform::AssignRetained<NSImage>(alternate_image_, nullptr);
}

NSButton* NSButton::initWithFrame(NSRect frame) {
  NSControl::initWithFrame(frame);
  return this;
}

NSString* NSButton::title() const {
  // An unset title reads as an empty string, so callers need no nil check.
  return title_ != nullptr ? title_ : platform::MakeString(std::string());
}

void NSButton::setTitle(NSString* title) {
  platform::AssignRetained(title_, title);
  platform::ViewWidget::ContentChanged(this);
}

void NSButton::setImage(NSImage* image) {
  platform::AssignRetained(image_, image);
  platform::ViewWidget::ContentChanged(this);
}

void NSButton::setBordered(BOOL flag) {
  bordered_ = flag;
  platform::ViewWidget::ContentChanged(this);
}

void NSButton::setImageScaling(NSImageScaling scaling) {
  image_scaling_ = scaling;
  platform::ViewWidget::ContentChanged(this);
}

void NSButton::setAlternateImage(NSImage* image) {
  platform::AssignRetained(alternate_image_, image);
}

// A disabled button ignores the click. The result of sendAction_to is dropped, so a missing action
// or target passes silently.
void NSButton::performClick(id) {
  if (!isEnabled()) return;
  sendAction_to(action(), target());
}
