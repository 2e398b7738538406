// Typed values on the channel: each value is its type byte and its content;
// lists and dictionaries nest up to a fixed depth.
#pragma once

#include "framework/browser/WireBuffer.h"
#include "include/cef_values.h"

namespace cef_framework {

class ValueWire {
 public:
  static constexpr int kMaxDepth = 32;

  // A null list writes as an empty one.
  static void WriteList(WireWriter& out, CefRefPtr<CefListValue> list);
  static void WriteDictionary(WireWriter& out, CefRefPtr<CefDictionaryValue> dictionary);
  // A new writable container; null for malformed bytes.
  static CefRefPtr<CefListValue> ReadList(WireReader& in);
  static CefRefPtr<CefDictionaryValue> ReadDictionary(WireReader& in);

 private:
  static void WriteListAt(WireWriter& out, CefRefPtr<CefListValue> list, int depth);
  static void WriteDictionaryAt(WireWriter& out, CefRefPtr<CefDictionaryValue> dictionary,
                                int depth);
  static CefRefPtr<CefListValue> ReadListAt(WireReader& in, int depth);
  static CefRefPtr<CefDictionaryValue> ReadDictionaryAt(WireReader& in, int depth);
  static void WriteBinary(WireWriter& out, CefRefPtr<CefBinaryValue> binary);
  static CefRefPtr<CefBinaryValue> ReadBinary(WireReader& in);
};

}  // namespace cef_framework
