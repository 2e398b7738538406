// A named notification with the object that sent it.
#pragma once

#include "Foundation/NSObject.h"

class NSString;

class NSNotification : public NSObject {
 public:
  NSNotification(NSString* name, id object);
  ~NSNotification() override;

  static NSNotification* notificationWithName_object(NSString* name, id object);

  NSString* name() const { return name_; }
  id object() const { return object_; }

 private:
  NSString* name_;  // retained
  id object_;       // retained
};
