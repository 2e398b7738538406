// The common head of every CoreFoundation object of this stand-in.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct CFObject {
  static constexpr std::uint32_t kMagic = 0x43464f42;  // "CFOB"

  explicit CFObject(bool constant) : constant(constant) {}
  virtual ~CFObject() { magic = 0; }

  std::uint32_t magic = kMagic;
  std::atomic<long> refs{1};
  const bool constant;  // CFSTR strings: never counted, never freed
};

struct __CFString : CFObject {
  __CFString(std::string text, bool constant) : CFObject(constant), utf8(std::move(text)) {}
  const std::string utf8;
};

namespace platform {
// True for UTF-8 without overlong forms, surrogates or values past U+10FFFF.
bool IsValidUtf8(const std::string& text);
// Number of UTF-16 code units of valid UTF-8 text.
std::size_t Utf16Length(const std::string& text);
}  // namespace platform
