/*
 * Gives a control its cell, enabled state and string value, and sends its action to a target.
 * Changes of state or value are reported to the view widget.
 */
#include "AppKit/NSControl.h"

#include "AppKit/NSCell.h"
#include "Foundation/NSString.h"
#include "ViewWidget.h"

NSControl::NSControl() : cell_(new NSCell) {}

NSControl::~NSControl() {
  cell_->release();
  if (string_value_ != nullptr) string_value_->release();
}

NSControl* NSControl::initWithFrame(NSRect frame) {
  NSView::initWithFrame(frame);
  return this;
}

void NSControl::setEnabled(BOOL flag) {
  enabled_ = flag;
  platform::ViewWidget::ContentChanged(this);
}

BOOL NSControl::sendAction_to(SEL action, id target) {
  if (!action || target == nullptr) return NO;
  retain();  // the action may remove the control from its window
  // An action that takes no argument is called bare; others receive the control as the sender.
  const bool sent = action.arity() == 0 ? action.Send(target) : action.Send(target, this);
  release();
  return sent;
}

NSString* NSControl::stringValue() const {
  return string_value_ != nullptr ? string_value_ : platform::MakeString(std::string());
}

void NSControl::setStringValue(NSString* value) {
  // Retained before the old value is released, as both may be the same string.
  if (value != nullptr) value->retain();
  if (string_value_ != nullptr) string_value_->release();
  string_value_ = value;
  platform::ViewWidget::ContentChanged(this);
}
