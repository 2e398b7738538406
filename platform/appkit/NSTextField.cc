/*
 * Initializes text fields through NSControl and tells platform::ViewWidget whenever editability is
 * set.
 */
#include "AppKit/NSTextField.h"

#include "ViewWidget.h"

NSTextField* NSTextField::initWithFrame(NSRect frame) {
  NSControl::initWithFrame(frame);
  return this;
}

void NSTextField::setEditable(BOOL flag) {
  editable_ = flag;
  platform::ViewWidget::ContentChanged(this);
}
