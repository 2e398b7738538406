/*
 * Delivers notifications to registered observers, synchronously and in order of registration.
 * Posting picks the matching entries under the lock and calls them after letting it go, so a
 * handler may add, remove or post without deadlock. Observers and their filter objects are not
 * retained, so an observer must be removed before it is destroyed.
 */
#include "Foundation/NSNotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "Foundation/NSNotification.h"
#include "Foundation/NSString.h"

struct NSNotificationCenter::Observer {
  id observer;
  SEL selector;
  std::string name;  // empty: any
  bool any_name;
  id object;  // nil: any
  // Set under the lock but read without it during delivery, hence atomic.
  std::atomic<bool> removed{false};
};

NSNotificationCenter* NSNotificationCenter::defaultCenter() {
  static NSNotificationCenter* center = [] {
    auto* c = new NSNotificationCenter;
    c->MakePermanent();
    return c;
  }();
  return center;
}

void NSNotificationCenter::addObserver_selector_name_object(id observer, SEL selector,
                                                            NSString* name, id object) {
  if (observer == nullptr || !selector) return;
  auto entry = std::make_shared<Observer>();
  entry->observer = observer;
  entry->selector = selector;
  // Tells a null name, which matches any, from an empty one, which matches only an empty name.
  entry->any_name = name == nullptr;
  if (name != nullptr) entry->name = name->stdString();
  entry->object = object;
  std::lock_guard<std::mutex> guard(lock_);
  observers_.push_back(std::move(entry));
}

void NSNotificationCenter::removeObserver(id observer) {
  removeObserver_name_object(observer, nil, nil);
}

void NSNotificationCenter::removeObserver_name_object(id observer, NSString* name, id object) {
  std::lock_guard<std::mutex> guard(lock_);
  auto gone = [&](const std::shared_ptr<Observer>& entry) {
    const bool match =
        entry->observer == observer &&
        (name == nullptr || (!entry->any_name && entry->name == name->stdString())) &&
        (object == nullptr || entry->object == object);
    if (match) entry->removed.store(true);
    return match;
  };
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), gone), observers_.end());
}

void NSNotificationCenter::postNotification(NSNotification* notification) {
  if (notification == nullptr || notification->name() == nullptr) return;
  const std::string& name = notification->name()->stdString();
  std::vector<std::shared_ptr<Observer>> targets;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& entry : observers_) {
      if ((entry->any_name || entry->name == name) &&
          (entry->object == nullptr || entry->object == notification->object()))
        targets.push_back(entry);
    }
  }
  // Keeps the notification alive should a handler drop the caller's last reference.
  notification->retain();
  for (const auto& entry : targets) {
    // An earlier handler in this same round may have removed this observer. One added meanwhile is
    // not in targets and waits for the next post.
    if (entry->removed.load()) continue;
    if (entry->selector.arity() == 0) {
      entry->selector.Send(entry->observer);
    } else {
      entry->selector.Send(entry->observer, notification);
    }
  }
  notification->release();
}

void NSNotificationCenter::postNotificationName_object(NSString* name, id object) {
  postNotification(NSNotification::notificationWithName_object(name, object));
}
