/*
 * Keeps one ValueSlot behind a lock. Setters build a new slot and hand it to Assign, while getters
 * read from a Snapshot, so the type and the data they see belong together. No other work on the
 * value is done under the lock.
 */
#include "framework/services/ValueImpl.h"

namespace cef_framework {

bool ValueImpl::Assign(ValueSlot slot) {
  if (!slot.IsValid()) return false;
  // Declared before the guard, so it is destroyed after the unlock: the old children are released
  // outside the lock.
  ValueSlot old;
  std::lock_guard<std::mutex> guard(lock_);
  std::swap(old, slot_);
  slot_ = std::move(slot);
  return true;
}

ValueSlot ValueImpl::Snapshot() {
  std::lock_guard<std::mutex> guard(lock_);
  return slot_;
}

bool ValueImpl::IsSame(CefRefPtr<CefValue> that) {
  return that && static_cast<CefValue*>(this) == that.get();
}

bool ValueImpl::IsEqual(CefRefPtr<CefValue> that) {
  if (!that) return false;
  // Compared as snapshots with no lock held, so two threads that compare the same two values in
  // opposite order cannot deadlock.
  return IsSame(that) || Snapshot().Equals(ValueSlot::ValueCopy(that));
}

CefRefPtr<CefValue> ValueImpl::Copy() { return Snapshot().ToValue(); }

cef_value_type_t ValueImpl::GetType() { return Snapshot().type; }

bool ValueImpl::GetBool() {
  const ValueSlot slot = Snapshot();
  // The getters do not convert: a value of another type reads as false, 0 or an empty string.
  return slot.type == VTYPE_BOOL && slot.bool_value;
}

int ValueImpl::GetInt() {
  const ValueSlot slot = Snapshot();
  return slot.type == VTYPE_INT ? slot.int_value : 0;
}

double ValueImpl::GetDouble() {
  const ValueSlot slot = Snapshot();
  return slot.type == VTYPE_DOUBLE ? slot.double_value : 0;
}

CefString ValueImpl::GetString() {
  const ValueSlot slot = Snapshot();
  return slot.type == VTYPE_STRING ? slot.string_value : CefString();
}

CefRefPtr<CefBinaryValue> ValueImpl::GetBinary() { return Snapshot().binary; }

// This is the held dictionary, not a copy, so changes made through it show in this value.
CefRefPtr<CefDictionaryValue> ValueImpl::GetDictionary() { return Snapshot().dictionary; }

CefRefPtr<CefListValue> ValueImpl::GetList() { return Snapshot().list; }

bool ValueImpl::SetNull() { return Assign(ValueSlot::Null()); }

bool ValueImpl::SetBool(bool value) { return Assign(ValueSlot::Bool(value)); }

bool ValueImpl::SetInt(int value) { return Assign(ValueSlot::Int(value)); }

bool ValueImpl::SetDouble(double value) { return Assign(ValueSlot::Double(value)); }

bool ValueImpl::SetString(const CefString& value) { return Assign(ValueSlot::String(value)); }

bool ValueImpl::SetBinary(CefRefPtr<CefBinaryValue> value) {
  // A null argument makes an invalid slot, which Assign refuses, so the old value stays.
  return Assign(ValueSlot::BinaryCopy(value));
}

bool ValueImpl::SetDictionary(CefRefPtr<CefDictionaryValue> value) {
  return Assign(ValueSlot::DictionaryCopy(value));
}

bool ValueImpl::SetList(CefRefPtr<CefListValue> value) { return Assign(ValueSlot::ListCopy(value)); }

}  // namespace cef_framework
