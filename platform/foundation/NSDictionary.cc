/*
 * Keeps retained key and object pairs in a plain list and finds keys by scanning with isEqual, so
 * equal keys need not be the same object. Set keeps keys unique, which lets lookup and removal
 * stop at the first match.
 */
#include "Foundation/NSDictionary.h"

#include "PlatformLog.h"

NSDictionary::~NSDictionary() {
  for (auto& entry : entries_) {
    entry.first->release();
    entry.second->release();
  }
}

NSDictionary* NSDictionary::dictionary() {
  return static_cast<NSDictionary*>((new NSDictionary)->autorelease());
}

NSDictionary* NSDictionary::dictionaryWithObject_forKey(id object, id key) {
  NSDictionary* dictionary = new NSDictionary;
  dictionary->Set(object, key);
  return static_cast<NSDictionary*>(dictionary->autorelease());
}

id NSDictionary::objectForKey(id key) const {
  if (key == nullptr) return nil;
  for (const auto& entry : entries_) {
    if (entry.first->isEqual(key)) return entry.second;
  }
  return nil;
}

void NSDictionary::Set(id object, id key) {
  if (object == nullptr || key == nullptr) {
    platform::LogPlatformError("Foundation", "dictionary: nil key or object refused");
    return;
  }
  // Retained before the old object is released, since both may be the same object and that release
  // could drop its last reference.
  object->retain();
  for (auto& entry : entries_) {
    if (entry.first->isEqual(key)) {
      entry.second->release();
      entry.second = object;
      return;
    }
  }
  entries_.emplace_back(key->retain(), object);
}

NSMutableDictionary* NSMutableDictionary::dictionary() {
  return static_cast<NSMutableDictionary*>((new NSMutableDictionary)->autorelease());
}

void NSMutableDictionary::removeObjectForKey(id key) {
  if (key == nullptr) return;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first->isEqual(key)) {
      // Copied out and erased before the releases, so a destructor they trigger finds the entry
      // already gone.
      const auto entry = *it;
      entries_.erase(it);
      entry.first->release();
      entry.second->release();
      return;
    }
  }
}
