/*
 * Creates the framework's value containers behind their public interfaces, so callers need no
 * implementation headers.
 */
#include "framework/browser/ValueFactory.h"

#include <vector>

#include "framework/ListValueImpl.h"
#include "framework/services/BinaryValueImpl.h"
#include "framework/services/DictionaryValueImpl.h"

namespace cef_framework {

CefRefPtr<CefListValue> NewListValue() { return new ListValueImpl(); }

CefRefPtr<CefDictionaryValue> NewDictionaryValue() { return new DictionaryValueImpl(); }

// Copies the bytes, so `data` need only stay valid during the call.
CefRefPtr<CefBinaryValue> NewBinaryValue(const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  return new BinaryValueImpl(std::vector<unsigned char>(bytes, bytes + size));
}

// A null list or another implementation fails the cast and is left unchanged.
void MarkListReadOnly(CefRefPtr<CefListValue> list) {
  if (auto* impl = dynamic_cast<ListValueImpl*>(list.get())) impl->SetReadOnly();
}

}  // namespace cef_framework
