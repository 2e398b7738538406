/*
 * Counts references for the CoreFoundation objects built on CFObject. Each call first passes
 * through ObjectOf, which logs and refuses null or a wrong magic word before a count is touched.
 * Objects start with one reference, and constant ones are never counted.
 */
#include "CoreFoundation/CFBase.h"

#include "CFObject.h"
#include "PlatformLog.h"

const CFAllocatorRef kCFAllocatorDefault = nullptr;

namespace {

CFObject* ObjectOf(CFTypeRef ref, const char* caller) {
  if (ref == nullptr) {
    platform::LogPlatformError("CoreFoundation", std::string(caller) + ": null object refused");
    return nullptr;
  }
  auto* object = static_cast<CFObject*>(const_cast<void*>(ref));
  if (object->magic != CFObject::kMagic) {
    platform::LogPlatformError("CoreFoundation", std::string(caller) + ": not a live object");
    return nullptr;
  }
  return object;
}

}  // namespace

CFTypeRef CFRetain(CFTypeRef ref) {
  CFObject* object = ObjectOf(ref, "CFRetain");
  if (object != nullptr && !object->constant) object->refs.fetch_add(1);
  return ref;
}

void CFRelease(CFTypeRef ref) {
  CFObject* object = ObjectOf(ref, "CFRelease");
  if (object == nullptr || object->constant) return;
  // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
  if (object->refs.fetch_sub(1) == 1) delete object;
}

CFIndex CFGetRetainCount(CFTypeRef ref) {
  CFObject* object = ObjectOf(ref, "CFGetRetainCount");
  if (object == nullptr) return 0;
  if (object->constant) return static_cast<CFIndex>(~0UL >> 1);
  return object->refs.load();
}
