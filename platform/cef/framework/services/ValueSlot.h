// One typed value as the framework's containers hold it. Binaries are shared
// (they never change); dictionaries and lists are the container's own copies.
#pragma once

#include "include/cef_values.h"

namespace cef_framework {

struct ValueSlot {
  cef_value_type_t type = VTYPE_NULL;
  bool bool_value = false;
  int int_value = 0;
  double double_value = 0;
  CefString string_value;
  CefRefPtr<CefBinaryValue> binary;
  CefRefPtr<CefDictionaryValue> dictionary;
  CefRefPtr<CefListValue> list;

  static ValueSlot Null();
  static ValueSlot Bool(bool value);
  static ValueSlot Int(int value);
  static ValueSlot Double(double value);
  static ValueSlot String(const CefString& value);
  // These copy their argument; the type is VTYPE_INVALID for a null one.
  static ValueSlot BinaryCopy(CefRefPtr<CefBinaryValue> value);
  static ValueSlot DictionaryCopy(CefRefPtr<CefDictionaryValue> value);
  static ValueSlot ListCopy(CefRefPtr<CefListValue> value);
  static ValueSlot ValueCopy(CefRefPtr<CefValue> value);

  bool IsValid() const { return type != VTYPE_INVALID; }
  ValueSlot DeepCopy() const;
  bool Equals(const ValueSlot& other) const;
  // An empty dictionary or list.
  bool IsEmptyContainer() const;
  // Marks the framework's own child containers read-only.
  void MarkReadOnly() const;
  // A new value holding a copy of this one.
  CefRefPtr<CefValue> ToValue() const;
};

}  // namespace cef_framework
