/*
 * Compares, copies and reads out a fixed block of bytes; equality goes through the other value's
 * public GetSize and GetData, so it works for any CefBinaryValue.
 */
#include "framework/services/BinaryValueImpl.h"

#include <cstring>

namespace cef_framework {

bool BinaryValueImpl::IsSame(CefRefPtr<CefBinaryValue> that) {
  return that && static_cast<CefBinaryValue*>(this) == that.get();
}

bool BinaryValueImpl::IsEqual(CefRefPtr<CefBinaryValue> that) {
  if (!that || that->GetSize() != bytes_.size()) return false;
  if (IsSame(that)) return true;
  std::vector<unsigned char> theirs(bytes_.size());
  if (!theirs.empty() && that->GetData(theirs.data(), theirs.size(), 0) != theirs.size()) return false;
  return theirs == bytes_;
}

CefRefPtr<CefBinaryValue> BinaryValueImpl::Copy() { return new BinaryValueImpl(bytes_); }

size_t BinaryValueImpl::GetData(void* buffer, size_t buffer_size, size_t data_offset) {
  if (!buffer || data_offset >= bytes_.size()) return 0;
  // The offset is below the size here, so the subtraction cannot wrap: 10 bytes read from offset 8
  // into a 16-byte buffer give 2.
  const size_t count = std::min(buffer_size, bytes_.size() - data_offset);
  std::memcpy(buffer, bytes_.data() + data_offset, count);
  return count;
}

}  // namespace cef_framework
