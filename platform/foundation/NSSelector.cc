/*
 * Delivers a message through a selector's stored callable, returning false when the selector is
 * empty, the receiver is nil, or the callable rejects the receiver or an argument.
 */
#include "Foundation/NSSelector.h"

#include "PlatformLog.h"

bool SEL::Send(id receiver, id first, id second) const {
  if (!invoke_) {
    platform::LogPlatformError("Foundation", "message with an empty selector refused");
    return false;
  }
  if (receiver == nullptr) return false;  // messages to nil do nothing
  NSObject* const args[kMaxArguments] = {first, second};
  if (!invoke_(receiver, args)) {
    platform::LogPlatformError("Foundation",
                               "message refused: receiver or argument of the wrong class");
    return false;
  }
  return true;
}
