/*
 * Holds text as UTF-16 in str_, converting UTF-8 or wide input on construction and converting back
 * on each ToString or ToWString call.
 */
#include "include/internal/cef_string.h"

#include <cstring>
#include <cwchar>

#include "common/UnicodeConversion.h"

CefString::CefString(const char* utf8)
    : str_(utf8 ? cef_unicode::Utf8ToUtf16(utf8, std::strlen(utf8)) : std::u16string()) {}

// Passing size() rather than a strlen result hands embedded NULs to the converter too.
CefString::CefString(const std::string& utf8)
    : str_(cef_unicode::Utf8ToUtf16(utf8.data(), utf8.size())) {}

CefString::CefString(const wchar_t* wide)
    : str_(wide ? cef_unicode::WideToUtf16(wide, std::wcslen(wide)) : std::u16string()) {}

CefString::CefString(const std::wstring& wide)
    : str_(cef_unicode::WideToUtf16(wide.data(), wide.size())) {}

// Building a std::u16string from a null pointer is undefined, so null becomes the empty string.
CefString::CefString(const char16_t* utf16) : str_(utf16 ? utf16 : u"") {}

CefString::CefString(const std::u16string& utf16) : str_(utf16) {}

std::string CefString::ToString() const { return cef_unicode::Utf16ToUtf8(str_); }

std::wstring CefString::ToWString() const { return cef_unicode::Utf16ToWide(str_); }
