// Notifications by name, delivered on the posting thread to every observer
// whose name (nil: any) and object (nil: any) match. Observers are not
// retained: remove them before they go. An observer removed while a
// notification is being delivered gets no further call.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/NSObject.h"

class NSNotification;
class NSString;

class NSNotificationCenter : public NSObject {
 public:
  static NSNotificationCenter* defaultCenter();

  // `selector` takes the NSNotification (or nothing).
  void addObserver_selector_name_object(id observer, SEL selector, NSString* name, id object);
  void removeObserver(id observer);
  void removeObserver_name_object(id observer, NSString* name, id object);

  void postNotification(NSNotification* notification);
  void postNotificationName_object(NSString* name, id object);

 private:
  struct Observer;
  std::mutex lock_;
  std::vector<std::shared_ptr<Observer>> observers_;
};
