// Text encodings the wrapper does itself: they need no framework state.
#include <Poco/Base64Encoder.h>
#include <Poco/URI.h>

#include <sstream>

#include "include/cef_parser.h"

namespace {

// Escaped on top of what Poco always escapes (controls, non-ASCII and its
// illegal set), so that only letters, digits and "-_.~" stay.
const char kEscapedInQueryValue[] = "#&+/:;=?@ ";

}  // namespace

CefString CefBase64Encode(const void* data, size_t data_size) {
  std::ostringstream out;
  Poco::Base64Encoder encoder(out);
  // One line: the encoder breaks lines every 72 characters by default.
  encoder.rdbuf()->setLineLength(0);
  encoder.write(static_cast<const char*>(data), static_cast<std::streamsize>(data_size));
  encoder.close();
  return out.str();
}

CefString CefURIEncode(const CefString& text, bool use_plus) {
  const std::string plain = text.ToString();
  std::string escaped;
  if (!use_plus) {
    Poco::URI::encode(plain, kEscapedInQueryValue, escaped);
    return escaped;
  }
  std::string part;
  size_t start = 0;
  while (start <= plain.size()) {
    const size_t space = plain.find(' ', start);
    const size_t end = space == std::string::npos ? plain.size() : space;
    part.clear();
    Poco::URI::encode(plain.substr(start, end - start), kEscapedInQueryValue, part);
    escaped += part;
    if (space == std::string::npos) break;
    escaped += '+';
    start = space + 1;
  }
  return escaped;
}
