/*
 * Keeps each string as immutable UTF-8 and serves it in that form without conversion, so an
 * encoding works only if the stored bytes are already valid in it: UTF-8, or ASCII when no byte
 * has the high bit. Lengths are counted in UTF-16 units, as CoreFoundation callers expect. Strings
 * from CFStringCreateWithCString are counted, while those from ConstantCFString are interned and
 * live for the whole process.
 */
#include "CoreFoundation/CFString.h"

#include <cstring>
#include <map>
#include <mutex>

#include "CFObject.h"
#include "PlatformLog.h"

namespace platform {

bool IsValidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    int extra;
    std::uint32_t value;
    if (lead < 0x80) {
      ++p;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      value = lead & 0x07;
    } else {
      return false;
    }
    // The lead byte and its continuation bytes must all be there: with two bytes left and extra at
    // 2, the sequence is cut short.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
      value = (value << 6) | (p[i] & 0x3F);
    }
    static const std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // The smallest value for the length catches overlong forms: C0 80 decodes to 0, below 0x80. ED
    // A0 80 decodes to 0xD800, a surrogate.
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return false;
    p += extra + 1;
  }
  return true;
}

// Counts lead bytes only, so the text must already be valid UTF-8. A two-byte letter adds 1, a
// four-byte emoji 2.
std::size_t Utf16Length(const std::string& text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;     // continuation byte
    units += (c & 0xF8) == 0xF0 ? 2 : 1;  // four-byte forms need a surrogate pair
  }
  return units;
}

CFStringRef ConstantCFString(const char* literal) {
  // The lock and the map are never destroyed, so constants can be made during static
  // initialization and used until the process ends.
  static std::mutex* lock = new std::mutex;
  static auto* interned = new std::map<std::string, __CFString*>;
  std::lock_guard<std::mutex> guard(*lock);
  // A new key starts as a null entry, filled in below. Equal literals therefore share one object
  // and compare equal as pointers.
  __CFString*& entry = (*interned)[literal];
  if (entry == nullptr) entry = new __CFString(literal, true);
  return entry;
}

}  // namespace platform

namespace {

bool SupportedEncoding(const std::string& text, CFStringEncoding encoding) {
  if (encoding == kCFStringEncodingUTF8) return platform::IsValidUtf8(text);
  if (encoding == kCFStringEncodingASCII) {
    for (unsigned char c : text)
      if (c >= 0x80) return false;
    return true;
  }
  return false;
}

// Only logs a null reference and hands it back, so each caller must still test the result.
const __CFString* StringOf(CFStringRef ref, const char* caller) {
  if (ref == nullptr) {
    platform::LogPlatformError("CoreFoundation", std::string(caller) + ": null string refused");
  }
  return ref;
}

}  // namespace

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
  if (text == nullptr) {
    platform::LogPlatformError("CoreFoundation", "CFStringCreateWithCString: null text refused");
    return nullptr;
  }
  std::string copy(text);
  if (!SupportedEncoding(copy, encoding)) return nullptr;
  // The caller owns the single reference the new string starts with and gives it up with
  // CFRelease.
  return new __CFString(std::move(copy), false);
}

const char* CFStringGetCStringPtr(CFStringRef ref, CFStringEncoding encoding) {
  const __CFString* string = StringOf(ref, "CFStringGetCStringPtr");
  if (string == nullptr || !SupportedEncoding(string->utf8, encoding)) return nullptr;
  // The pointer belongs to the string and is good only while the string lives.
  return string->utf8.c_str();
}

Boolean CFStringGetCString(CFStringRef ref, char* buffer, CFIndex buffer_size,
                           CFStringEncoding encoding) {
  const __CFString* string = StringOf(ref, "CFStringGetCString");
  if (string == nullptr || buffer == nullptr || buffer_size <= 0) return false;
  if (!SupportedEncoding(string->utf8, encoding)) return false;
  // Room for the terminating null is required: five bytes of text need a buffer of six. A refused
  // call leaves the buffer untouched.
  if (static_cast<CFIndex>(string->utf8.size()) >= buffer_size) return false;
  std::memcpy(buffer, string->utf8.c_str(), string->utf8.size() + 1);
  return true;
}

CFIndex CFStringGetLength(CFStringRef ref) {
  const __CFString* string = StringOf(ref, "CFStringGetLength");
  return string == nullptr ? 0 : static_cast<CFIndex>(platform::Utf16Length(string->utf8));
}
