/*
 * Builds, copies and compares the tagged slot that holds one framework value. The factories set
 * the type and its matching field, and report failure as VTYPE_INVALID. The copying ones detach
 * containers from the caller's object, whereas a plain slot copy shares them; DeepCopy and ToValue
 * use them to get an independent value.
 */
#include "framework/services/ValueSlot.h"

#include "framework/ListValueImpl.h"
#include "framework/services/BinaryValueImpl.h"
#include "framework/services/DictionaryValueImpl.h"
#include "framework/services/ValueImpl.h"

namespace cef_framework {

namespace {

ValueSlot Typed(cef_value_type_t type) {
  ValueSlot slot;
  slot.type = type;
  return slot;
}

}  // namespace

ValueSlot ValueSlot::Null() { return Typed(VTYPE_NULL); }

ValueSlot ValueSlot::Bool(bool value) {
  ValueSlot slot = Typed(VTYPE_BOOL);
  slot.bool_value = value;
  return slot;
}

ValueSlot ValueSlot::Int(int value) {
  ValueSlot slot = Typed(VTYPE_INT);
  slot.int_value = value;
  return slot;
}

ValueSlot ValueSlot::Double(double value) {
  ValueSlot slot = Typed(VTYPE_DOUBLE);
  slot.double_value = value;
  return slot;
}

ValueSlot ValueSlot::String(const CefString& value) {
  ValueSlot slot = Typed(VTYPE_STRING);
  slot.string_value = value;
  return slot;
}

ValueSlot ValueSlot::BinaryCopy(CefRefPtr<CefBinaryValue> value) {
  if (!value) return Typed(VTYPE_INVALID);
  ValueSlot slot = Typed(VTYPE_BINARY);
  // Ours never change, so sharing is copying.
  slot.binary = dynamic_cast<BinaryValueImpl*>(value.get()) ? value : value->Copy();
  // Copy may yield null. The slot must not claim a type whose pointer is missing, because Equals
  // and IsEmptyContainer use the pointer unchecked.
  if (!slot.binary) slot.type = VTYPE_INVALID;
  return slot;
}

ValueSlot ValueSlot::DictionaryCopy(CefRefPtr<CefDictionaryValue> value) {
  if (!value) return Typed(VTYPE_INVALID);
  ValueSlot slot = Typed(VTYPE_DICTIONARY);
  // False keeps empty children in the copy instead of leaving them out.
  slot.dictionary = value->Copy(false);
  if (!slot.dictionary) slot.type = VTYPE_INVALID;
  return slot;
}

ValueSlot ValueSlot::ListCopy(CefRefPtr<CefListValue> value) {
  if (!value) return Typed(VTYPE_INVALID);
  ValueSlot slot = Typed(VTYPE_LIST);
  slot.list = value->Copy();
  if (!slot.list) slot.type = VTYPE_INVALID;
  return slot;
}

ValueSlot ValueSlot::ValueCopy(CefRefPtr<CefValue> value) {
  if (!value) return Typed(VTYPE_INVALID);
  // One snapshot of our own values, so a concurrent change cannot split it.
  if (auto* own = dynamic_cast<ValueImpl*>(value.get())) return own->Snapshot().DeepCopy();
  // For other implementations the type and the data come from separate calls, with no lock held
  // across them.
  switch (value->GetType()) {
    case VTYPE_NULL:
      return Null();
    case VTYPE_BOOL:
      return Bool(value->GetBool());
    case VTYPE_INT:
      return Int(value->GetInt());
    case VTYPE_DOUBLE:
      return Double(value->GetDouble());
    case VTYPE_STRING:
      return String(value->GetString());
    case VTYPE_BINARY:
      return BinaryCopy(value->GetBinary());
    case VTYPE_DICTIONARY:
      return DictionaryCopy(value->GetDictionary());
    case VTYPE_LIST:
      return ListCopy(value->GetList());
    case VTYPE_INVALID:
      break;
  }
  return Typed(VTYPE_INVALID);
}

ValueSlot ValueSlot::DeepCopy() const {
  switch (type) {
    case VTYPE_DICTIONARY:
      return DictionaryCopy(dictionary);
    case VTYPE_LIST:
      return ListCopy(list);
    default:
      // A plain copy is enough for the rest: scalars and strings carry over, and a binary stays
      // shared.
      return *this;
  }
}

bool ValueSlot::Equals(const ValueSlot& other) const {
  // There is no numeric conversion: an int 1 and a double 1.0 are not equal.
  if (type != other.type) return false;
  switch (type) {
    case VTYPE_BOOL:
      return bool_value == other.bool_value;
    case VTYPE_INT:
      return int_value == other.int_value;
    case VTYPE_DOUBLE:
      // NaN differs from itself, so two slots that both hold it compare unequal.
      return double_value == other.double_value;
    case VTYPE_STRING:
      return string_value == other.string_value;
    case VTYPE_BINARY:
      return binary->IsEqual(other.binary);
    case VTYPE_DICTIONARY:
      return dictionary->IsEqual(other.dictionary);
    case VTYPE_LIST:
      return list->IsEqual(other.list);
    default:
      // Null and invalid slots carry no data, so matching types are enough.
      return true;
  }
}

bool ValueSlot::IsEmptyContainer() const {
  if (type == VTYPE_DICTIONARY) return dictionary->GetSize() == 0;
  if (type == VTYPE_LIST) return list->GetSize() == 0;
  return false;
}

// Const because the change is made to the container object, not to the slot, so others that share
// the container see it too. Containers of other implementations, and values that are not
// containers, are left as they are.
void ValueSlot::MarkReadOnly() const {
  if (type == VTYPE_DICTIONARY) {
    if (auto* own = dynamic_cast<DictionaryValueImpl*>(dictionary.get())) own->SetReadOnly();
  } else if (type == VTYPE_LIST) {
    if (auto* own = dynamic_cast<ListValueImpl*>(list.get())) own->SetReadOnly();
  }
}

CefRefPtr<CefValue> ValueSlot::ToValue() const {
  CefRefPtr<ValueImpl> value = new ValueImpl();
  // The deep copy keeps the new value's containers apart from this slot's. Assign refuses an
  // invalid slot, and the result is then a value with its default slot, not null.
  value->Assign(DeepCopy());
  return value;
}

}  // namespace cef_framework
