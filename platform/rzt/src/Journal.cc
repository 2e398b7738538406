/*
 * Keeps one list of lines for the whole process, guarded by a mutex, and copies each new line to a
 * file when the environment names one. Record does not escape anything itself, so callers pass
 * foreign text through Text first to keep one call on one line.
 */
#include "Journal.h"

#include <cstdio>
#include <cstdlib>

namespace rzt {

Journal& Journal::Instance() {
  static Journal journal;
  return journal;
}

void Journal::Record(const std::string& operation, const std::string& arguments) {
  std::string line = operation;
  if (!arguments.empty()) line += " " + arguments;
  // The lock covers both the list and the file, as engines on different threads share this
  // journal.
  std::lock_guard<std::mutex> hold(mutex_);
  lines_.push_back(line);
  // Under the same lock, so that the file keeps the order of the memory copy.
  AppendToFile(line);
}

std::vector<std::string> Journal::Lines() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return lines_;
}

// Empties the memory copy only; lines already in the file stay there.
void Journal::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  lines_.clear();
}

std::string Journal::Text(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p != '\0'; ++p) {
    // Unsigned, so that bytes from 0x80 up are not taken for negative control values: UTF-8 passes
    // through unchanged, while 0x1b becomes \x1b.
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      // Doubled so that a backslash followed by n in the text differs from an escaped line feed.
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

void Journal::AppendToFile(const std::string& line) {
  // Read on every line: a test may point the journal elsewhere between runs.
  const char* path = std::getenv("RZT_JOURNAL_FILE");
  if (path == nullptr || *path == '\0') return;
  // Opened and closed for each line, so a line is handed to the system before Record returns.
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) {
    std::fprintf(stderr, "[rzt] journal file %s cannot be opened\n", path);
    return;
  }
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

}  // namespace rzt
