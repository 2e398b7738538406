/*
 * Routes events to the handler registered for their class and ID, and keeps those that have none
 * until one is registered. An incoming URL becomes an event on the main thread and goes through
 * DispatchEvent, which either sends it or queues it. Registering a handler takes the matching
 * events out of the queue and posts them for dispatch. One mutex guards both the handler map and
 * the queue, and it is released before a handler is called or an event is posted.
 */
#include "Foundation/NSAppleEventManager.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "Foundation/NSString.h"
#include "FoundationTesting.h"
#include "MainRunLoop.h"
#include "PlatformLog.h"

namespace {

using EventKey = std::pair<AEEventClass, AEEventID>;

struct Handler {
  id receiver;  // not retained
  SEL selector;
};

// Touched by registration (main thread) and dispatch (main loop); locked so
// a registration from elsewhere does not race.
struct Registry {
  std::mutex lock;
  std::map<EventKey, Handler> handlers;
  std::deque<NSAppleEventDescriptor*> waiting;  // retained, oldest first
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

EventKey KeyOf(NSAppleEventDescriptor* event) { return {event->eventClass(), event->eventID()}; }

}  // namespace

NSAppleEventManager* NSAppleEventManager::sharedAppleEventManager() {
  static NSAppleEventManager* manager = [] {
    auto* instance = new NSAppleEventManager;
    instance->MakePermanent();
    return instance;
  }();
  return manager;
}

void NSAppleEventManager::setEventHandler_andSelector_forEventClass_andEventID(
    id handler, SEL selector, AEEventClass event_class, AEEventID event_id) {
  // The selector must take two arguments because DispatchEvent sends the event and a reply
  // descriptor.
  if (handler == nullptr || !selector || selector.arity() != 2) {
    platform::LogPlatformError("Foundation",
                               "setEventHandler: needs a handler and a selector taking the event "
                               "and the reply");
    return;
  }
  const EventKey key{event_class, event_id};
  std::deque<NSAppleEventDescriptor*> handed_over;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.handlers[key] = Handler{handler, selector};
    for (auto it = registry.waiting.begin(); it != registry.waiting.end();) {
      if (KeyOf(*it) == key) {
        // The queue's reference moves along with the pointer. Events of other kinds stay in the
        // queue in their old order.
        handed_over.push_back(*it);
        it = registry.waiting.erase(it);
      } else {
        ++it;
      }
    }
  }
  // As at launch: kept events reach the handler from the loop, in order.
  for (NSAppleEventDescriptor* event : handed_over) {
    platform::PerformOnMainThread(
        [this, event] {
          // The handler is looked up again here. If it was removed in the meantime, DispatchEvent
          // retains the event and queues it once more, so the release below still balances.
          DispatchEvent(event);
          event->release();
        },
        false);
  }
}

void NSAppleEventManager::removeEventHandlerForEventClass_andEventID(AEEventClass event_class,
                                                                     AEEventID event_id) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.handlers.erase({event_class, event_id});
}

void NSAppleEventManager::DispatchEvent(NSAppleEventDescriptor* event) {
  if (event == nullptr) return;
  Handler handler;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.handlers.find(KeyOf(event));
    if (it == registry.handlers.end()) {
      // The caller's reference may be only an autoreleased one, as in DeliverURLEvent, so the
      // queue needs its own.
      event->retain();
      registry.waiting.push_back(event);
      return;
    }
    // Copied out so that Send runs without the lock: a handler that registers or removes handlers
    // would otherwise block on a mutex its own thread holds.
    handler = it->second;
  }
  handler.selector.Send(handler.receiver, event, NSAppleEventDescriptor::nullDescriptor());
}

namespace platform {

void DeliverURLEvent(const std::string& url) {
  PerformOnMainThread(
      [url] {
        NSString* text = NSString::stringWithUTF8String(url.c_str());
        if (text == nullptr) {
          LogPlatformError("Foundation", "URL event dropped: the URL is not UTF-8");
          return;
        }
        NSAppleEventDescriptor* event = NSAppleEventDescriptor::appleEventWithEventClass_eventID(
            kInternetEventClass, kAEGetURL);
        event->setParamDescriptor_forKeyword(NSAppleEventDescriptor::descriptorWithString(text),
                                             keyDirectObject);
        NSAppleEventManager::sharedAppleEventManager()->DispatchEvent(event);
      },
      false);
}

}  // namespace platform
