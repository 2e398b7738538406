/*
 * Makes one pass over text that jsoncpp has accepted and stops at the first fault it finds, naming
 * its line and column. Check steps through each string as a unit, so digits inside one are not
 * taken for a number, and passes every number token whole to IsNumber.
 */
#include "services/JsonStrictness.h"

#include <regex>

namespace cef_webkit {

std::string JsonStrictness::Check(const std::string& text) {
  size_t line = 1;
  size_t line_start = 0;
  auto where = [&](size_t at) {
    // Counts bytes from 1: offset 7 on a line that starts at offset 5 is column 3.
    return " at line " + std::to_string(line) + ", column " + std::to_string(at - line_start + 1);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      line_start = i + 1;
    } else if (c == '"') {
      // jsoncpp checked the escapes; only raw control characters are left.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        // Steps over the escaped character, so \" does not end the string.
        if (text[i] == '\\') {
          ++i;
        } else if (static_cast<unsigned char>(text[i]) < 0x20) {
          return "control character in a string" + where(i);
        }
      }
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      // Takes the longest run of number characters: "1.]" gives "1.", which fails because a dot
      // needs a digit after it.
      const size_t end = text.find_first_not_of("0123456789+-.eE", i);
      const std::string token = text.substr(i, end == std::string::npos ? end : end - i);
      if (!IsNumber(token)) return "malformed number '" + token + "'" + where(i);
      // Stops on the token's last character; the loop's own increment moves past it.
      i += token.size() - 1;
    }
  }
  return std::string();
}

bool JsonStrictness::IsNumber(const std::string& token) {
  static const std::regex kNumber("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?");
  return std::regex_match(token, kNumber);
}

}  // namespace cef_webkit
