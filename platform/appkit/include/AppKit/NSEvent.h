// Events handed to the application's sendEvent. Only the type is modelled.
#pragma once

#include "Foundation/NSObject.h"

enum NSEventType : NSUInteger {
  NSEventTypeLeftMouseDown = 1,
  NSEventTypeLeftMouseUp = 2,
  NSEventTypeMouseMoved = 5,
  NSEventTypeKeyDown = 10,
  NSEventTypeKeyUp = 11,
  NSEventTypeApplicationDefined = 15,
};

class NSEvent : public NSObject {
 public:
  explicit NSEvent(NSEventType type) : type_(type) {}

  static NSEvent* eventWithType(NSEventType type);  // autoreleased

  NSEventType type() const { return type_; }

 private:
  NSEventType type_;
};
