// Basic CoreFoundation types. Objects are reference counted with
// CFRetain/CFRelease; constants (CFSTR) ignore both.
#pragma once

#include <cstdint>

typedef const void* CFTypeRef;
typedef unsigned char Boolean;
typedef long CFIndex;
typedef double CFTimeInterval;
typedef std::int32_t SInt32;
typedef std::uint32_t UInt32;

typedef const struct __CFAllocator* CFAllocatorRef;
extern const CFAllocatorRef kCFAllocatorDefault;

// Returns `object`. Null is refused with a log line.
CFTypeRef CFRetain(CFTypeRef object);
// Null is refused with a log line.
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
