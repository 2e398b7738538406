// Controls: a target and an action, enabled state, a value and a tag.
#pragma once

#include "AppKit/NSView.h"

class NSCell;
class NSString;

class NSControl : public NSView {
 public:
  NSControl();
  ~NSControl() override;

  NSControl* initWithFrame(NSRect frame) override;

  // The target is not retained. The action takes the control (or nothing).
  id target() const { return target_; }
  void setTarget(id target) { target_ = target; }
  SEL action() const { return action_; }
  void setAction(SEL action) { action_ = action; }
  // Sends the action to the target with this control as sender; NO when
  // there is no target or action, or the target refused it.
  BOOL sendAction_to(SEL action, id target);

  BOOL isEnabled() const { return enabled_; }
  virtual void setEnabled(BOOL flag);

  NSInteger tag() const override { return tag_; }
  void setTag(NSInteger tag) { tag_ = tag; }

  NSString* stringValue() const;  // "" when never set
  void setStringValue(NSString* value);

  NSCell* cell() const { return cell_; }

  BOOL acceptsFirstResponder() const override { return YES; }

 private:
  id target_ = nullptr;
  SEL action_;
  NSCell* cell_;
  NSString* string_value_ = nullptr;
  NSInteger tag_ = 0;
  bool enabled_ = true;
};
