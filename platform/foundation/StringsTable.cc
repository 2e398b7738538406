/*
 * Parses a strings file in one pass over an in-memory copy. The loop in ReadStringsTable asks
 * Reader for a key, an equals sign, a value and a semicolon, and each call moves one shared
 * position forward, so the calls must follow the grammar's order.
 */
#include "StringsTable.h"

#include <fstream>
#include <sstream>

#include "PlatformLog.h"

namespace platform {
namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  // Skips blanks and both comment forms.
  void SkipSpace() {
    for (;;) {
      while (pos_ < text_.size() && isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      // Position may equal the text size here, which compare accepts; beyond it, compare would
      // throw, so every step keeps within the size.
      if (text_.compare(pos_, 2, "//") == 0) {
        pos_ = text_.find('\n', pos_);
        if (pos_ == std::string::npos) pos_ = text_.size();
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        const std::size_t end = text_.find("*/", pos_ + 2);
        pos_ = end == std::string::npos ? text_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  bool AtEnd() {
    SkipSpace();
    return pos_ >= text_.size();
  }

  bool Expect(char c) {
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool QuotedString(std::string* out) {
    // Blanks are skipped only before the opening quote; inside, "//" is ordinary text.
    if (!Expect('"')) return false;
    out->clear();
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char escaped = text_[pos_++];
      switch (escaped) {
        case 'n': out->push_back('\n'); break;
        case 't': out->push_back('\t'); break;
        case 'r': out->push_back('\r'); break;
        default: out->push_back(escaped); break;
      }
    }
    return false;
  }

 private:
  // Not a copy: the text must outlive the Reader.
  const std::string& text_;
  std::size_t pos_ = 0;
};

}  // namespace

bool ReadStringsTable(const std::string& path, std::map<std::string, std::string>* table) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();
  Reader reader(text);
  while (!reader.AtEnd()) {
    std::string key, value;
    // An entry is stored only after its semicolon; a repeated key takes the later value.
    if (!reader.QuotedString(&key) || !reader.Expect('=') || !reader.QuotedString(&value) ||
        !reader.Expect(';')) {
      LogPlatformError("NSBundle", "string table " + path + " is malformed; later entries are ignored");
      return true;
    }
    (*table)[key] = value;
  }
  return true;
}

}  // namespace platform
