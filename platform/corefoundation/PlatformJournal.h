// What the programs asked of the operating system, in order: URLs opened,
// programs launched, notifications, the dock badge, power assertions. Tests
// and the control socket read it back.
#pragma once

#include <json/json.h>

namespace platform {

class PlatformJournal {
 public:
  // Any thread. `entry` is an object with at least a "kind" member.
  static void Record(const Json::Value& entry);
  static Json::Value Entries();  // an array, oldest first
  static void Clear();
};

}  // namespace platform
