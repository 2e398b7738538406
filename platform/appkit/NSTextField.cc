#include "AppKit/NSTextField.h"

NSTextField* NSTextField::initWithFrame(NSRect frame) {
  NSControl::initWithFrame(frame);
  return this;
}
