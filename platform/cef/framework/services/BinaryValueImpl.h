// The framework's immutable byte blocks.
#pragma once

#include <vector>

#include "framework/LiveObject.h"
#include "include/cef_values.h"

namespace cef_framework {

// Holds its bytes from construction on and never changes them, which is why IsValid is constantly
// true and GetSize needs no check.
class BinaryValueImpl : public CefBinaryValue, private LiveObject {
 public:
  explicit BinaryValueImpl(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  // The reference lives only as long as this object, so hold a CefRefPtr to it while using the
  // bytes.
  const std::vector<unsigned char>& bytes() const { return bytes_; }

  bool IsValid() override { return true; }
  bool IsSame(CefRefPtr<CefBinaryValue> that) override;
  bool IsEqual(CefRefPtr<CefBinaryValue> that) override;
  CefRefPtr<CefBinaryValue> Copy() override;
  size_t GetSize() override { return bytes_.size(); }
  size_t GetData(void* buffer, size_t buffer_size, size_t data_offset) override;

 private:
  // Private, so that outside code lets go through the reference count instead of deleting.
  ~BinaryValueImpl() override = default;

  const std::vector<unsigned char> bytes_;

  IMPLEMENT_REFCOUNTING(BinaryValueImpl);
  DISALLOW_COPY_AND_ASSIGN(BinaryValueImpl);
};

}  // namespace cef_framework
