// A one-line text control; its cell says whether the text wraps or scrolls.
// Shown by a GtkEntry while editable, else by a GtkLabel.
#pragma once

#include "AppKit/NSControl.h"

class NSTextField : public NSControl {
 public:
  NSTextField* initWithFrame(NSRect frame) override;

  BOOL isEditable() const { return editable_; }
  void setEditable(BOOL flag);
  BOOL isBezeled() const { return bezeled_; }
  void setBezeled(BOOL flag) { bezeled_ = flag; }

 private:
  bool editable_ = true;
  bool bezeled_ = true;
};
