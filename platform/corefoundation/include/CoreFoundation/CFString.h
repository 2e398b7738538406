// Immutable strings, UTF-8 inside.
#pragma once

#include "CoreFoundation/CFBase.h"

typedef const struct __CFString* CFStringRef;
typedef UInt32 CFStringEncoding;

enum : CFStringEncoding {
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUTF8 = 0x08000100,
};

namespace platform {
// The interned constant for `literal`: the same pointer for equal text.
CFStringRef ConstantCFString(const char* literal);
}  // namespace platform

// A constant string, never released.
#define CFSTR(literal) (::platform::ConstantCFString("" literal ""))

// Null when `text` is null, not valid in `encoding`, or the encoding is not
// UTF-8 or ASCII. The caller owns the result.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text,
                                      CFStringEncoding encoding);
// The inner text for UTF-8 (and ASCII when the text is ASCII); null otherwise.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
// Copies with a terminating zero; false when `buffer` is too small.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex buffer_size,
                           CFStringEncoding encoding);
CFIndex CFStringGetLength(CFStringRef string);  // UTF-16 code units
