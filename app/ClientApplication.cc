/*
 * Adapts the application object to the framework: it marks the time spent dispatching an event,
 * and sends quitting and accessibility changes to the ClientAppDelegate, doing nothing extra when
 * the delegate is of another type.
 */
#include "ClientApplication.h"

#include "ClientAppDelegate.h"

ClientApplication* ClientApplication::sharedApplication() {
  return NSApplication::sharedApplicationOfClass<ClientApplication>();
}

void ClientApplication::sendEvent(NSEvent* event) {
  // Restored on every way out, an unwinding dispatch included.
  struct Restore {
    // Puts back the earlier value and not NO, so an event dispatched inside another leaves the
    // outer one marked.
    ClientApplication* app;
    BOOL value;
    ~Restore() { app->setHandlingSendEvent(value); }
  } restore{this, handlingSendEvent_};
  setHandlingSendEvent(YES);
  NSApplication::sendEvent(event);
}

// The base class is not called, since that would end the process before the windows have closed.
void ClientApplication::terminate(id) {
  ClientAppDelegate* delegate = dynamic_cast<ClientAppDelegate*>(this->delegate());
  if (delegate) delegate->tryToTerminateApplication(this);
}

void ClientApplication::accessibilitySetValue_forAttribute(id value, NSString* attribute) {
  if (attribute && attribute->isEqualToString(NSString::stringWithUTF8String("AXEnhancedUserInterface"))) {
    ClientAppDelegate* delegate = dynamic_cast<ClientAppDelegate*>(this->delegate());
    NSNumber* number = dynamic_cast<NSNumber*>(value);
    // Only the number 1 enables; another number, or a value that is no number, disables.
    if (delegate) delegate->enableAccessibility(number && number->integerValue() == 1);
  }
  NSApplication::accessibilitySetValue_forAttribute(value, attribute);
}
