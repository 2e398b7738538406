// Routes Apple events to the handler registered for their class and id. The
// handler is not retained: unregister it before releasing it. Events that
// arrive before a handler exists are kept and handed over, through the main
// loop, once one is registered.
#pragma once

#include "Foundation/NSAppleEventDescriptor.h"
#include "Foundation/NSObject.h"

class NSAppleEventManager : public NSObject {
 public:
  static NSAppleEventManager* sharedAppleEventManager();

  // `selector` takes (NSAppleEventDescriptor* event, NSAppleEventDescriptor* reply).
  void setEventHandler_andSelector_forEventClass_andEventID(id handler, SEL selector,
                                                            AEEventClass event_class,
                                                            AEEventID event_id);
  void removeEventHandlerForEventClass_andEventID(AEEventClass event_class, AEEventID event_id);

  // Main thread: hands `event` to its handler, or keeps it until one is set.
  void DispatchEvent(NSAppleEventDescriptor* event);
};
