/*
 * Builds wider values from single bytes, lowest byte first, and reads them back in the same order.
 * Reads go through Take, which alone moves the offset and compares the size asked for with what is
 * left. The first failure clears ok_ and later reads then fail too, so a caller may chain reads
 * and test the result once.
 */
#include "framework/browser/WireBuffer.h"

#include <cstring>

namespace cef_framework {

// 0x01020304 goes out as 04 03 02 01, whatever the byte order of the host.
void WireWriter::U32(uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) U8(static_cast<uint8_t>(value >> shift));
}

void WireWriter::I64(int64_t value) {
  const uint64_t bits = static_cast<uint64_t>(value);
  U32(static_cast<uint32_t>(bits));
  U32(static_cast<uint32_t>(bits >> 32));
}

void WireWriter::Double(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  I64(static_cast<int64_t>(bits));
}

void WireWriter::Text(const std::string& value) {
  U32(static_cast<uint32_t>(value.size()));
  bytes_.append(value);
}

bool WireReader::Take(size_t count, const char** data) {
  // Comparing with remaining(), not with offset_ + count, keeps a huge count from wrapping round.
  if (!ok_ || count > remaining()) {
    ok_ = false;
    return false;
  }
  *data = bytes_.data() + offset_;
  offset_ += count;
  return true;
}

bool WireReader::U8(uint8_t* value) {
  const char* data = nullptr;
  if (!Take(1, &data)) return false;
  *value = static_cast<uint8_t>(*data);
  return true;
}

bool WireReader::U32(uint32_t* value) {
  const char* data = nullptr;
  if (!Take(4, &data)) return false;
  uint32_t result = 0;
  for (int i = 3; i >= 0; --i) result = (result << 8) | static_cast<uint8_t>(data[i]);
  *value = result;
  return true;
}

bool WireReader::I32(int32_t* value) {
  uint32_t bits = 0;
  if (!U32(&bits)) return false;
  *value = static_cast<int32_t>(bits);
  return true;
}

bool WireReader::I64(int64_t* value) {
  uint32_t low = 0;
  uint32_t high = 0;
  if (!U32(&low) || !U32(&high)) return false;
  *value = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
  return true;
}

bool WireReader::Double(double* value) {
  int64_t bits = 0;
  if (!I64(&bits)) return false;
  std::memcpy(value, &bits, sizeof(*value));
  return true;
}

bool WireReader::Bool(bool* value) {
  uint8_t byte = 0;
  if (!U8(&byte)) return false;
  // Only 0 and 1 are valid; any other byte fails the reader for good.
  if (byte > 1) {
    ok_ = false;
    return false;
  }
  *value = byte == 1;
  return true;
}

bool WireReader::Text(std::string* value) {
  uint32_t size = 0;
  const char* data = nullptr;
  // Take checks the size before assign allocates anything.
  if (!U32(&size) || !Take(size, &data)) return false;
  value->assign(data, size);
  return true;
}

}  // namespace cef_framework
