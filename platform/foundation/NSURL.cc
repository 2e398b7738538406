/*
 * Implements URLs as plain text that is checked on creation and taken apart again on each query.
 * URLWithString accepts only well-formed text, while fileURLWithPath builds such text by
 * percent-encoding a path. The accessors pass the text to Split, which finds scheme, host and path
 * and decodes the path. Equality and hash use the text as it stands.
 */
#include "Foundation/NSURL.h"

#include <cctype>
#include <cstring>
#include <functional>

#include "Foundation/NSString.h"

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Needs a character that IsHex accepts; "F" is lowered to "f" and gives 15.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// Unreserved and reserved characters of a URL, and "%" with two hex digits.
bool IsWellFormed(const std::string& text) {
  static const char kAllowed[] = "-._~:/?#[]@!$&'()*+,;=";
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text, so "%4" at the end is refused while "%41" passes.
      if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
      continue;
    // strchr also matches the terminating null, so an embedded null byte has to be excluded first.
    if (c != '\0' && std::strchr(kAllowed, c) != nullptr) continue;
    return false;
  }
  return true;
}

// Length of "scheme:" at the start, 0 without a scheme.
std::size_t SchemeLength(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    // The index of the colon is the scheme's length without it: "ab:c" gives 2. A slash or other
    // foreign character before the colon means no scheme, so "a/b:c" gives 0.
    if (c == ':') return i;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// Decodes in one pass, so "%2541" becomes "%41" and not "A". An incomplete or invalid escape is
// copied as it is.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Escapes "%", "?" and "#" along with other bytes outside the kept set, so Split cannot take them
// for delimiters. A space, 0x20, becomes "%20".
std::string PercentEncodePath(const std::string& path) {
  static const char kKept[] = "-._~/!$&'()*+,;=:@";
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a negative char would give a negative index into kDigits.
  for (unsigned char c : path) {
    if ((std::isalnum(c) && c < 0x80) || (c != '\0' && std::strchr(kKept, c) != nullptr)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

// The parts of one URL text; has_authority tells an empty host after "//" from no host at all.
struct Parts {
  std::string scheme;
  bool has_authority = false;
  std::string host;
  std::string path;
};

Parts Split(const std::string& text) {
  Parts parts;
  std::size_t at = SchemeLength(text);
  if (at > 0) {
    parts.scheme = text.substr(0, at);
    ++at;
  }
  if (text.compare(at, 2, "//") == 0) {
    parts.has_authority = true;
    const std::size_t end = text.find_first_of("/?#", at + 2);
    std::string authority =
        text.substr(at + 2, (end == std::string::npos ? text.size() : end) - at - 2);
    const std::size_t user = authority.rfind('@');
    if (user != std::string::npos) authority.erase(0, user + 1);
    const std::size_t port = authority.rfind(':');
    if (port != std::string::npos && authority.find(']') == std::string::npos) {
      authority.erase(port);
    }
    parts.host = authority;
    at = end == std::string::npos ? text.size() : end;
  }
  const std::size_t end = text.find_first_of("?#", at);
  // Decoding comes after the cut at "?" or "#", so an encoded "%3F" stays part of the path.
  parts.path = PercentDecode(text.substr(at, (end == std::string::npos ? text.size() : end) - at));
  return parts;
}

}  // namespace

NSURL::NSURL(std::string text) : text_(std::move(text)) {}

NSURL* NSURL::URLWithString(NSString* text) {
  if (text == nullptr || !IsWellFormed(text->stdString())) return nil;
  return static_cast<NSURL*>((new NSURL(text->stdString()))->autorelease());
}

NSURL* NSURL::fileURLWithPath(NSString* path) {
  if (path == nullptr || path->stdString().empty()) return nil;
  return static_cast<NSURL*>(
      (new NSURL("file://" + PercentEncodePath(path->stdString())))->autorelease());
}

NSString* NSURL::absoluteString() const { return platform::MakeString(text_); }

NSString* NSURL::scheme() const {
  const Parts parts = Split(text_);
  return parts.scheme.empty() ? nil : platform::MakeString(parts.scheme);
}

NSString* NSURL::host() const {
  const Parts parts = Split(text_);
  // Empty text when "//" is followed by no host, nil when there is no "//" part.
  return parts.has_authority ? platform::MakeString(parts.host) : nil;
}

// Returns an empty string, not nil, for a URL without a path.
NSString* NSURL::path() const { return platform::MakeString(Split(text_).path); }

BOOL NSURL::isFileURL() const {
  std::string scheme = Split(text_).scheme;
  // Schemes are matched without regard to case here, although isEqual() compares the text exactly.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "file";
}

BOOL NSURL::isEqual(id other) const {
  const NSURL* url = dynamic_cast<const NSURL*>(other);
  return url != nullptr && url->text_ == text_;
}

NSUInteger NSURL::hash() const { return std::hash<std::string>()(text_); }
