// A small map from keys (compared with isEqual) to retained objects; used for
// file attributes and error details.
#pragma once

#include <utility>
#include <vector>

#include "Foundation/NSObject.h"

class NSDictionary : public NSObject {
 public:
  NSDictionary() = default;
  ~NSDictionary() override;

  static NSDictionary* dictionary();
  static NSDictionary* dictionaryWithObject_forKey(id object, id key);

  NSUInteger count() const { return entries_.size(); }
  id objectForKey(id key) const;  // nil when absent

 protected:
  // Replaces an equal key's object; nil keys or objects are refused.
  void Set(id object, id key);
  std::vector<std::pair<id, id>> entries_;  // key, object; both retained
};

class NSMutableDictionary : public NSDictionary {
 public:
  static NSMutableDictionary* dictionary();
  void setObject_forKey(id object, id key) { Set(object, key); }
  void removeObjectForKey(id key);
};
