/*
 * Converts text between UTF-8, UTF-16 and wide strings one code point at a time. Where the source
 * is UTF-8 or UTF-16, a decoder reads a code point and moves the position on, then an appender or
 * a plain push writes it in the target form; WideToUtf16 takes each wchar_t as a code point by
 * itself. The decoders consume at least one unit per call, even on malformed input, so the
 * conversion loops end. There is no shared state, and no error is reported other than by
 * replacement characters in the result.
 */
#include "common/UnicodeConversion.h"

#include <cstdint>

namespace cef_unicode {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsValidCodePoint(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length and first-continuation range of a UTF-8 sequence by its lead byte.
// Narrowed second-byte ranges rule out overlong forms, surrogates and values
// past U+10FFFF; a length of 0 marks an invalid lead byte.
struct LeadByte {
  int length;
  unsigned char second_min;
  unsigned char second_max;
  char32_t bits;
};

// The test for 0xED must stay ahead of the 0xE1..0xEF range that contains it, or encoded
// surrogates would pass. Stray continuation bytes, 0xC0, 0xC1 and 0xF5 upwards match no branch and
// get length 0.
LeadByte ClassifyLead(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0, byte};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF, char32_t(byte & 0x1F)};
  if (byte == 0xE0) return {3, 0xA0, 0xBF, char32_t(byte & 0x0F)};
  if (byte == 0xED) return {3, 0x80, 0x9F, char32_t(byte & 0x0F)};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF, char32_t(byte & 0x0F)};
  if (byte == 0xF0) return {4, 0x90, 0xBF, char32_t(byte & 0x07)};
  if (byte == 0xF4) return {4, 0x80, 0x8F, char32_t(byte & 0x07)};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF, char32_t(byte & 0x07)};
  return {0, 0, 0, 0};
}

// Decodes one code point at data[*pos], advancing *pos. A malformed sequence
// yields one U+FFFD for its longest valid prefix.
char32_t DecodeUtf8(const unsigned char* data, size_t length, size_t* pos) {
  // Reads without a bounds check, so callers must pass *pos below length.
  const LeadByte lead = ClassifyLead(data[*pos]);
  ++*pos;
  if (lead.length == 0) return kReplacement;
  char32_t code = lead.bits;
  for (int i = 1; i < lead.length; ++i) {
    if (*pos >= length) return kReplacement;
    const unsigned char byte = data[*pos];
    const bool in_range = i == 1 ? (byte >= lead.second_min && byte <= lead.second_max)
                                 : IsContinuation(byte);
    // The offending byte is not consumed and starts the next code point: E2 82 41 gives U+FFFD and
    // then "A".
    if (!in_range) return kReplacement;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte & 0x3F);
    ++*pos;
  }
  return code;
}

void AppendUtf16(char32_t c, std::u16string* out) {
  // The decoders return valid code points only; this check matters for WideToUtf16, which passes
  // its input on unchecked.
  if (!IsValidCodePoint(c)) c = kReplacement;
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
    return;
  }
  // The 20 bits left after the subtraction are split in two halves: U+1F600 becomes 0xF600, which
  // gives D83D and DE00.
  c -= 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

void AppendUtf8(char32_t c, std::string* out) {
  if (!IsValidCodePoint(c)) c = kReplacement;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one code point of UTF-16 at text[*pos]; a lone surrogate is U+FFFD.
char32_t DecodeUtf16(const std::u16string& text, size_t* pos) {
  const char16_t unit = text[(*pos)++];
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  // A low surrogate with no high one before it, or a high one at the end of the text.
  if (unit >= 0xDC00 || *pos >= text.size()) return kReplacement;
  const char16_t low = text[*pos];
  // The unit after an unpaired high surrogate stays unread, so an ordinary character there is
  // kept.
  if (low < 0xDC00 || low > 0xDFFF) return kReplacement;
  ++*pos;
  return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

}  // namespace

std::u16string Utf8ToUtf16(const char* data, size_t length) {
  std::u16string out;
  // Enough for any input, since no UTF-8 sequence yields more UTF-16 units than it has bytes.
  out.reserve(length);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  size_t pos = 0;
  while (pos < length) AppendUtf16(DecodeUtf8(bytes, length, &pos), &out);
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  // Only a lower bound: a unit outside ASCII takes more than one byte, and the string then grows.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) AppendUtf8(DecodeUtf16(text, &pos), &out);
  return out;
}

std::u16string WideToUtf16(const wchar_t* data, size_t length) {
  std::u16string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) AppendUtf16(static_cast<char32_t>(data[i]), &out);
  return out;
}

std::wstring Utf16ToWide(const std::u16string& text) {
  std::wstring out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) out.push_back(static_cast<wchar_t>(DecodeUtf16(text, &pos)));
  return out;
}

}  // namespace cef_unicode
