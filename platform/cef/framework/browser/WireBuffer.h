// Bytes of channel messages: fixed-width little-endian numbers and
// length-prefixed texts. The reader checks every length against what is left
// and fails (sticky) instead of reading past the end.
#pragma once

#include <cstdint>
#include <string>

namespace cef_framework {

class WireWriter {
 public:
  void U8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void U32(uint32_t value);
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void I64(int64_t value);
  void Double(double value);
  void Bool(bool value) { U8(value ? 1 : 0); }
  void Text(const std::string& value);

  const std::string& bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class WireReader {
 public:
  explicit WireReader(const std::string& bytes) : bytes_(bytes) {}

  bool U8(uint8_t* value);
  bool U32(uint32_t* value);
  bool I32(int32_t* value);
  bool I64(int64_t* value);
  bool Double(double* value);
  bool Bool(bool* value);
  bool Text(std::string* value);

  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && offset_ == bytes_.size(); }
  size_t remaining() const { return bytes_.size() - offset_; }

 private:
  bool Take(size_t count, const char** data);

  const std::string& bytes_;
  size_t offset_ = 0;
  bool ok_ = true;
};

}  // namespace cef_framework
