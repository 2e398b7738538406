// How text from outside (a page, the engine, a launch) goes into a log
// line: bounded, so that no sender can fill the disk, and without tokens.
#pragma once

#include <cstddef>
#include <string>

namespace client {

inline constexpr size_t kLogExcerptBytes = 1024;

// At most the first kLogExcerptBytes bytes of `text` (cut at a character
// boundary), token values redacted as RedactToken does; a longer text ends
// in "... (N bytes)" with its full length N.
std::string LogExcerpt(const std::string& text);

}  // namespace client
