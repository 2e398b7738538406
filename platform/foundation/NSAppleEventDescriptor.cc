/*
 * One class serves as a text value, an event with a class, an ID and keyed parameters, or an empty
 * reply. The factories return autoreleased objects, so a caller that keeps one must retain it. A
 * descriptor owns a reference to its string and to each parameter, and drops them when destroyed.
 */
#include "Foundation/NSAppleEventDescriptor.h"

#include "Foundation/NSString.h"

NSAppleEventDescriptor::~NSAppleEventDescriptor() {
  if (string_ != nullptr) string_->release();
  for (auto& entry : params_) entry.second->release();
}

NSAppleEventDescriptor* NSAppleEventDescriptor::descriptorWithString(NSString* string) {
  auto* descriptor = new NSAppleEventDescriptor;
  if (string != nullptr) descriptor->string_ = static_cast<NSString*>(string->retain());
  return static_cast<NSAppleEventDescriptor*>(descriptor->autorelease());
}

NSAppleEventDescriptor* NSAppleEventDescriptor::appleEventWithEventClass_eventID(
    AEEventClass event_class, AEEventID event_id) {
  auto* descriptor = new NSAppleEventDescriptor;
  descriptor->event_class_ = event_class;
  descriptor->event_id_ = event_id;
  return static_cast<NSAppleEventDescriptor*>(descriptor->autorelease());
}

NSAppleEventDescriptor* NSAppleEventDescriptor::nullDescriptor() {
  return static_cast<NSAppleEventDescriptor*>((new NSAppleEventDescriptor)->autorelease());
}

NSAppleEventDescriptor* NSAppleEventDescriptor::paramDescriptorForKeyword(AEKeyword keyword) const {
  auto it = params_.find(keyword);
  return it == params_.end() ? nil : it->second;
}

void NSAppleEventDescriptor::setParamDescriptor_forKeyword(NSAppleEventDescriptor* descriptor,
                                                           AEKeyword keyword) {
  // Retained before the old value is released: setting the same descriptor again could otherwise
  // destroy it when the map held its last reference. A null descriptor just removes the keyword.
  if (descriptor != nullptr) descriptor->retain();
  auto it = params_.find(keyword);
  if (it != params_.end()) {
    it->second->release();
    params_.erase(it);
  }
  if (descriptor != nullptr) params_[keyword] = descriptor;
}
