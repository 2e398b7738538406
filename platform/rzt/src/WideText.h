// 32-bit wide text of the client as UTF-8.
#ifndef RZT_WIDE_TEXT_H_
#define RZT_WIDE_TEXT_H_

#include <string>

namespace rzt {

// Null reads as empty; a value that is no code point becomes U+FFFD.
std::string WideToUtf8(const wchar_t* text);

}  // namespace rzt

#endif  // RZT_WIDE_TEXT_H_
