/*
 * Pairs a name with an object, either of which may be null, and holds a reference to both until
 * the notification itself is destroyed.
 */
#include "Foundation/NSNotification.h"

#include "Foundation/NSString.h"

NSNotification::NSNotification(NSString* name, id object) : name_(name), object_(object) {
  if (name_ != nullptr) name_->retain();
  if (object_ != nullptr) object_->retain();
}

NSNotification::~NSNotification() {
  if (name_ != nullptr) name_->release();
  if (object_ != nullptr) object_->release();
}

NSNotification* NSNotification::notificationWithName_object(NSString* name, id object) {
  return static_cast<NSNotification*>((new NSNotification(name, object))->autorelease());
}
