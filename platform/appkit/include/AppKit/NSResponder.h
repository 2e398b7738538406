// The base of views and windows: the event methods a subclass may override.
// Nothing sends mouse or key events on its own; tests call them.
#pragma once

#include "Foundation/NSObject.h"

class NSEvent;

class NSResponder : public NSObject {
 public:
  virtual BOOL acceptsFirstResponder() const { return NO; }
  virtual void mouseDown(NSEvent* event) { (void)event; }
  virtual void mouseUp(NSEvent* event) { (void)event; }
  virtual void mouseEntered(NSEvent* event) { (void)event; }
  virtual void mouseExited(NSEvent* event) { (void)event; }
  virtual void keyDown(NSEvent* event) { (void)event; }
};
