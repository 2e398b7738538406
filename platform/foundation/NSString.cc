/*
 * Implements an immutable-style string held as UTF-8 in a std::string. Comparison and hashing work
 * on the bytes, and operations that derive a string return a new autoreleased one through
 * platform::MakeString. The path methods first trim trailing slashes, so "/a/b" and "/a/b/" give
 * the same result, and they treat "/" as a case of its own.
 */
#include "Foundation/NSString.h"

#include <cctype>
#include <climits>
#include <functional>

#include "CFObject.h"

namespace {

// The size check keeps a lone slash: "/a//" becomes "/a", "///" becomes "/", and an empty path
// stays empty.
std::string TrimTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

NSString::NSString(std::string utf8) : utf8_(std::move(utf8)) {}

NSString* NSString::stringWithUTF8String(const char* utf8) {
  if (utf8 == nullptr || !platform::IsValidUtf8(utf8)) return nil;
  return platform::MakeString(utf8);
}

NSString* NSString::string() { return platform::MakeString(std::string()); }

// On bad input this drops the caller's reference to the object and returns nil, so the caller must
// go on with the returned pointer and not the one it called on.
NSString* NSString::initWithUTF8String(const char* utf8) {
  if (utf8 == nullptr || !platform::IsValidUtf8(utf8)) {
    release();
    return nil;
  }
  utf8_ = utf8;
  return this;
}

NSUInteger NSString::length() const { return platform::Utf16Length(utf8_); }

BOOL NSString::isEqualToString(NSString* other) const {
  return other != nullptr && other->utf8_ == utf8_;
}

BOOL NSString::isEqual(id other) const { return isEqualToString(dynamic_cast<NSString*>(other)); }

NSUInteger NSString::hash() const { return std::hash<std::string>()(utf8_); }

NSString* NSString::lowercaseString() const {
  std::string lower = utf8_;
  for (char& c : lower) {
    // Only ASCII letters change. Bytes of multi-byte UTF-8 sequences fall outside this range, so
    // those characters stay intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return platform::MakeString(lower);
}

BOOL NSString::hasPrefix(NSString* prefix) const {
  return prefix != nullptr && !prefix->utf8_.empty() &&
         utf8_.compare(0, prefix->utf8_.size(), prefix->utf8_) == 0;
}

BOOL NSString::hasSuffix(NSString* suffix) const {
  // The size test must come first: with a longer suffix the unsigned subtraction below would wrap
  // and compare() would throw. An empty suffix gives NO, as an empty prefix does in hasPrefix().
  if (suffix == nullptr || suffix->utf8_.empty() || suffix->utf8_.size() > utf8_.size()) return NO;
  return utf8_.compare(utf8_.size() - suffix->utf8_.size(), suffix->utf8_.size(), suffix->utf8_) ==
         0;
}

NSString* NSString::stringByAppendingString(NSString* other) const {
  return platform::MakeString(other == nullptr ? utf8_ : utf8_ + other->utf8_);
}

// Joins with exactly one slash: "/a/" and "/b/" give "/a/b", "/" and "b" give "/b". If either side
// is empty, the other is returned without an added slash.
NSString* NSString::stringByAppendingPathComponent(NSString* component) const {
  std::string tail = component == nullptr ? std::string() : component->utf8_;
  while (!tail.empty() && tail.front() == '/') tail.erase(0, 1);
  tail = TrimTrailingSlashes(tail);
  if (tail == "/") tail.clear();
  const std::string head = TrimTrailingSlashes(utf8_);
  if (head.empty()) return platform::MakeString(tail);
  if (tail.empty()) return platform::MakeString(head);
  return platform::MakeString(head == "/" ? "/" + tail : head + "/" + tail);
}

// "/a/b/" gives "/a", "/a" gives "/", and "a" gives an empty string. The second trim handles
// doubled separators, so "a//b" gives "a" and not "a/".
NSString* NSString::stringByDeletingLastPathComponent() const {
  const std::string path = TrimTrailingSlashes(utf8_);
  if (path == "/") return platform::MakeString(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return platform::MakeString(std::string());
  if (slash == 0) return platform::MakeString("/");
  return platform::MakeString(TrimTrailingSlashes(path.substr(0, slash)));
}

NSString* NSString::lastPathComponent() const {
  const std::string path = TrimTrailingSlashes(utf8_);
  if (path == "/") return platform::MakeString(path);
  const std::size_t slash = path.rfind('/');
  return platform::MakeString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Parses leading whitespace, one optional sign and then digits, stopping at the first other
// character: " -42x" gives -42, and text without digits gives 0.
int NSString::intValue() const {
  std::size_t i = 0;
  while (i < utf8_.size() && std::isspace(static_cast<unsigned char>(utf8_[i]))) ++i;
  bool negative = false;
  if (i < utf8_.size() && (utf8_[i] == '+' || utf8_[i] == '-')) negative = utf8_[i++] == '-';
  long long value = 0;
  for (; i < utf8_.size() && std::isdigit(static_cast<unsigned char>(utf8_[i])); ++i) {
    value = value * 10 + (utf8_[i] - '0');
    // The limit is one above INT_MAX so that "-2147483648" is read in full and negated to INT_MIN.
    // Stopping beyond it keeps the accumulator from overflowing on long input.
    if (value > static_cast<long long>(INT_MAX) + 1) break;  // clamped below
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

namespace platform {

NSString* MakeString(const std::string& utf8) {
  return static_cast<NSString*>((new NSString(utf8))->autorelease());
}

// Unlike MakeString, this uses no pool and pins the count, so the result can be held in a global
// for the life of the process.
NSString* MakeConstantString(const char* utf8) {
  NSString* string = new NSString(utf8);
  string->MakePermanent();
  return string;
}

}  // namespace platform
