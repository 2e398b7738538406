// Conversions between UTF-8, UTF-16 and UTF-32. Malformed input (bad UTF-8
// sequences, lone surrogates, values past U+10FFFF) becomes U+FFFD.
#pragma once

#include <string>

namespace cef_unicode {

std::u16string Utf8ToUtf16(const char* data, size_t length);
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string WideToUtf16(const wchar_t* data, size_t length);
std::wstring Utf16ToWide(const std::u16string& text);

}  // namespace cef_unicode
