// Framework text. Held as UTF-16 code units; converts from and to UTF-8 and
// wide (32-bit code point) text. Malformed input becomes U+FFFD.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

class CefString {
 public:
  CefString() = default;
  CefString(const char* utf8);
  CefString(const std::string& utf8);
  CefString(const wchar_t* wide);
  CefString(const std::wstring& wide);
  CefString(const char16_t* utf16);
  CefString(const std::u16string& utf16);

  std::string ToString() const;
  std::wstring ToWString() const;
  std::u16string ToString16() const { return str_; }

  bool empty() const { return str_.empty(); }
  // In UTF-16 code units.
  size_t length() const { return str_.length(); }
  void clear() { str_.clear(); }
  const char16_t* c_str() const { return str_.c_str(); }

  operator std::string() const { return ToString(); }

  friend bool operator==(const CefString& a, const CefString& b) { return a.str_ == b.str_; }
  friend bool operator!=(const CefString& a, const CefString& b) { return a.str_ != b.str_; }
  friend bool operator<(const CefString& a, const CefString& b) { return a.str_ < b.str_; }

 private:
  std::u16string str_;
};

inline std::ostream& operator<<(std::ostream& out, const CefString& text) {
  return out << text.ToString();
}
