#include "LogExcerpt.h"

#include "ProtocolString.h"

namespace client {

namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Backs off over a UTF-8 sequence the cut would split, so that the line
// stays valid text.
size_t CutAt(const std::string& text, size_t limit) {
  size_t cut = limit;
  while (cut > 0 && IsContinuation(text[cut])) --cut;
  return cut;
}

}  // namespace

std::string LogExcerpt(const std::string& text) {
  if (text.size() <= kLogExcerptBytes) return RedactToken(text);
  // Cut before redacting: a token that the cut splits loses its end either
  // way, and redaction then reads only the excerpt, not a megabyte.
  return RedactToken(text.substr(0, CutAt(text, kLogExcerptBytes))) + "... (" +
         std::to_string(text.size()) + " bytes)";
}

}  // namespace client
