/*
 * Converts text between the framework's strings and the bytes Duktape keeps. On the way in, each
 * UTF-16 unit is encoded on its own, so a surrogate pair becomes two 3-byte forms. On the way out,
 * the bytes are decoded to UTF-16 first, where the two halves stand side by side as a pair again.
 * UTF-8 text therefore passes through UTF-16 in both directions.
 */
#include "framework/script/DukText.h"

#include "common/UnicodeConversion.h"

namespace cef_framework {

namespace {

// U+1F600 arrives as the units D83D and DE00 and becomes ED A0 BD, then ED B8 80.
void AppendUnit(char16_t unit, std::string* out) {
  if (unit < 0x80) {
    out->push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (unit >> 6)));
    out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

std::string ToCesu(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : text) AppendUnit(unit, &out);
  return out;
}

// Decodes Duktape's extended UTF-8, which is lenient: it holds surrogates as
// 3-byte forms and may hold values past U+FFFF from raw input.
char32_t DecodeExtended(const unsigned char* data, size_t length, size_t* pos) {
  // Consumed before any check, so each call advances by at least one byte and the caller's loop
  // ends on malformed input too.
  const unsigned char lead = data[(*pos)++];
  int extra = 0;
  char32_t code = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed but read as the next lead: E2 41 gives U+FFFD, then "A".
    if (*pos >= length || (data[*pos] & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (data[(*pos)++] & 0x3F);
  }
  return code;
}

std::u16string CesuToUtf16(const char* data, size_t length) {
  std::u16string out;
  out.reserve(length);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  size_t pos = 0;
  while (pos < length) {
    char32_t code = DecodeExtended(bytes, length, &pos);
    // A 4-byte form can carry values up to 0x1FFFFF, more than a surrogate pair can express.
    if (code > 0x10FFFF) code = 0xFFFD;
    if (code < 0x10000) {
      out.push_back(static_cast<char16_t>(code));
    } else {
      // For 0x1F600 this leaves 0xF600: the upper bits 0x3D give D83D, the lower ten 0x200 give
      // DE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
  }
  return out;
}

}  // namespace

void PushText(duk_context* ctx, const CefString& text) {
  const std::string cesu = ToCesu(text.ToString16());
  // The length goes along, so a zero byte does not end the string.
  duk_push_lstring(ctx, cesu.data(), cesu.size());
}

void PushUtf8(duk_context* ctx, const std::string& text) {
  const std::string cesu = ToCesu(cef_unicode::Utf8ToUtf16(text.data(), text.size()));
  duk_push_lstring(ctx, cesu.data(), cesu.size());
}

CefString ReadText(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_string(ctx, index)) return CefString();
  duk_size_t length = 0;
  const char* data = duk_get_lstring(ctx, index, &length);
  return CefString(CesuToUtf16(data, length));
}

std::string ReadUtf8(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_string(ctx, index)) return std::string();
  duk_size_t length = 0;
  const char* data = duk_get_lstring(ctx, index, &length);
  return CesuToUtf8(data, length);
}

std::string SafeUtf8(duk_context* ctx, duk_idx_t index) {
  // The conversion replaces the value it works on, so it gets a copy and the caller's value stays
  // as it was.
  duk_dup(ctx, index);
  duk_size_t length = 0;
  const char* data = duk_safe_to_lstring(ctx, -1, &length);
  std::string text = CesuToUtf8(data, length);
  duk_pop(ctx);
  return text;
}

std::string CesuToUtf8(const char* data, size_t length) {
  return cef_unicode::Utf16ToUtf8(CesuToUtf16(data, length));
}

}  // namespace cef_framework
