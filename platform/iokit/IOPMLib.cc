/*
 * Keeps a process-wide table of power assertions behind one mutex and journals each successful
 * create and release. Create checks its arguments before it takes the lock, then stores the type
 * and name under a fresh id. Release looks that id up, so that its journal entry can repeat the
 * type and name, and then forgets it.
 */
#include "IOKit/pwr_mgt/IOPMLib.h"

#include <json/json.h>

#include <map>
#include <mutex>
#include <string>

#include "PlatformJournal.h"
#include "PlatformLog.h"

namespace {

const char* const kKnownTypes[] = {"PreventUserIdleDisplaySleep"};

struct Assertion {
  std::string type;
  std::string name;
};

struct Assertions {
  std::mutex lock;
  std::map<IOPMAssertionID, Assertion> held;
  IOPMAssertionID next = 1;
};

// Allocated on first use and never deleted, so the table and its mutex still exist for calls made
// while static objects are being destroyed at exit.
Assertions& TheAssertions() {
  static Assertions* assertions = new Assertions;
  return *assertions;
}

// The type must not be null, as it is compared as a string; the caller tests for null first.
bool KnownType(const char* type) {
  for (const char* known : kKnownTypes)
    if (std::string(known) == type) return true;
  return false;
}

void Record(const Assertion& assertion, bool on, IOPMAssertionID assertion_id) {
  Json::Value entry(Json::objectValue);
  entry["kind"] = "power_assertion";
  entry["type"] = assertion.type;
  entry["name"] = assertion.name;
  entry["on"] = on;
  entry["id"] = assertion_id;
  platform::PlatformJournal::Record(entry);
}

IOReturn Refuse(const std::string& why) {
  platform::LogPlatformError("IOKit", "IOPMAssertionCreateWithName: " + why);
  return kIOReturnBadArgument;
}

}  // namespace

IOReturn IOPMAssertionCreateWithName(CFStringRef assertion_type, IOPMAssertionLevel level,
                                     CFStringRef name, IOPMAssertionID* assertion_id) {
  const char* type =
      assertion_type ? CFStringGetCStringPtr(assertion_type, kCFStringEncodingUTF8) : nullptr;
  const char* label = name ? CFStringGetCStringPtr(name, kCFStringEncodingUTF8) : nullptr;
  if (assertion_id == nullptr) return Refuse("no place for the id");
  if (type == nullptr || !KnownType(type)) return Refuse("unknown assertion type");
  if (label == nullptr) return Refuse("no name");
  // Only the two named levels pass, so 100, for example, is refused although it lies between 0 and
  // 255.
  if (level != kIOPMAssertionLevelOn && level != kIOPMAssertionLevelOff)
    return Refuse("level is neither on nor off");

  Assertions& assertions = TheAssertions();
  std::lock_guard<std::mutex> guard(assertions.lock);
  // Ids count up from 1, and a refused call uses none up.
  const IOPMAssertionID new_id = assertions.next++;
  const Assertion& assertion = assertions.held[new_id] = Assertion{type, label};
  // An assertion created at level off is held too and needs its own release; only its journal
  // entry differs. Writing the entry under the lock keeps the journal in id order.
  Record(assertion, level == kIOPMAssertionLevelOn, new_id);
  *assertion_id = new_id;
  return kIOReturnSuccess;
}

IOReturn IOPMAssertionRelease(IOPMAssertionID assertion_id) {
  Assertions& assertions = TheAssertions();
  std::lock_guard<std::mutex> guard(assertions.lock);
  auto it = assertions.held.find(assertion_id);
  if (it == assertions.held.end()) {
    platform::LogPlatformError("IOKit",
                               "IOPMAssertionRelease: unknown id " + std::to_string(assertion_id));
    return kIOReturnNotFound;
  }
  // Must come before the erase, which destroys the type and name that the entry is built from.
  Record(it->second, false, assertion_id);
  assertions.held.erase(it);
  return kIOReturnSuccess;
}
