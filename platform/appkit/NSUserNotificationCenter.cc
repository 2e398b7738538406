/*
 * Delivers a notification by writing it to the platform journal as JSON and then telling the
 * delegate.
 */
#include "AppKit/NSUserNotificationCenter.h"

#include <json/json.h>

#include "AppKit/NSImage.h"
#include "AppKit/NSUserNotification.h"
#include "Foundation/NSString.h"
#include "PlatformJournal.h"

namespace {
// A null string becomes JSON null, which keeps it apart from an empty text.
Json::Value Text(NSString* text) {
  return text != nullptr ? Json::Value(text->stdString()) : Json::Value();
}
}  // namespace

NSUserNotificationCenter* NSUserNotificationCenter::defaultUserNotificationCenter() {
  static NSUserNotificationCenter* center = [] {
    auto* c = new NSUserNotificationCenter;
    c->MakePermanent();
    return c;
  }();
  return center;
}

void NSUserNotificationCenter::deliverNotification(NSUserNotification* notification) {
  if (notification == nullptr) return;
  Json::Value entry(Json::objectValue);
  entry["kind"] = "notification";
  entry["title"] = Text(notification->title());
  entry["subtitle"] = Text(notification->subtitle());
  entry["text"] = Text(notification->informativeText());
  // Only the image's name is recorded, and a missing image gives JSON null.
  NSImage* image = notification->contentImage();
  entry["image"] = Text(image != nullptr ? image->name() : nullptr);
  platform::PlatformJournal::Record(entry);
  if (delegate_ != nullptr)
    delegate_->userNotificationCenter_didDeliverNotification(this, notification);
}

void NSUserNotificationCenter::scheduleNotification(NSUserNotification* notification) {
  // Scheduling delivers at once, so the delegate is called before this returns.
  deliverNotification(notification);
}
