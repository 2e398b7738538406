/*
 * Keeps typed values in a mutex-guarded map and answers the dictionary interface from it. Value
 * getters copy one slot under lock_ and read the copy once the lock is free; setters build a slot
 * first and hand it to Store, which checks read_only_ and swaps it in. Slot copies share their
 * child containers, so a getter for a container hands out the stored child itself. Calls into
 * other containers are made with lock_ released, so two dictionaries compared on different threads
 * do not hold one lock while waiting for the other.
 */
#include "framework/services/DictionaryValueImpl.h"

namespace cef_framework {

// Freezes this dictionary under the lock, then its children from a copy of the map. The copied
// slots share the stored containers, so marking them reaches the real children.
void DictionaryValueImpl::SetReadOnly() {
  Map children;
  {
    std::lock_guard<std::mutex> guard(lock_);
    read_only_ = true;
    children = values_;
  }
  // Runs after lock_ is released, because a child may take its own lock. No new child can slip in
  // meanwhile, as read_only_ is already set.
  for (const auto& child : children) child.second.MarkReadOnly();
}

bool DictionaryValueImpl::IsSame(CefRefPtr<CefDictionaryValue> that) {
  return that && static_cast<CefDictionaryValue*>(this) == that.get();
}

// Compares a snapshot of this side with live reads of the other. Equal sizes plus a match for each
// key of this side mean that the other side has no extra keys. An entry changed on the other side
// during the loop may or may not be noticed.
bool DictionaryValueImpl::IsEqual(CefRefPtr<CefDictionaryValue> that) {
  if (!that) return false;
  // The same object is equal to itself, so the walk over the entries is skipped.
  if (IsSame(that)) return true;
  const Map mine = SnapshotAll();
  if (mine.size() != that->GetSize()) return false;
  for (const auto& entry : mine) {
    if (!entry.second.Equals(ValueSlot::ValueCopy(that->GetValue(entry.first)))) return false;
  }
  return true;
}

bool DictionaryValueImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}

// Builds an independent dictionary, writable even when this one is read-only, since the new object
// starts with read_only_ false.
CefRefPtr<CefDictionaryValue> DictionaryValueImpl::Copy(bool exclude_empty_children) {
  CefRefPtr<DictionaryValueImpl> copy = new DictionaryValueImpl();
  for (const auto& entry : SnapshotAll()) {
    ValueSlot child = entry.second;
    if (exclude_empty_children && child.type == VTYPE_DICTIONARY) {
      // Recursing before the emptiness test lets emptiness travel upwards: in {"a": {"b": {}}} the
      // inner copy drops "b", which leaves "a" empty, so "a" is dropped too and the result is {}.
      child.dictionary = child.dictionary->Copy(true);
    } else {
      child = child.DeepCopy();
    }
    if (exclude_empty_children && child.IsEmptyContainer()) continue;
    // No lock is needed on the copy, as no other thread has seen it yet.
    copy->values_.emplace(entry.first, std::move(child));
  }
  return copy;
}

size_t DictionaryValueImpl::GetSize() {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.size();
}

bool DictionaryValueImpl::Clear() {
  // Declared before the guard, so it is destroyed after the lock is released. The old children are
  // then let go outside lock_, where their destructors cannot hold up other callers.
  Map old;
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_) return false;
  old.swap(values_);
  return true;
}

bool DictionaryValueImpl::HasKey(const CefString& key) {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.count(key) != 0;
}

bool DictionaryValueImpl::GetKeys(KeyList& keys) {
  std::lock_guard<std::mutex> guard(lock_);
  // Whatever the caller had in the list is replaced; the new keys come in map order.
  keys.clear();
  for (const auto& entry : values_) keys.push_back(entry.first);
  return true;
}

bool DictionaryValueImpl::Remove(const CefString& key) {
  // Outlives the guard, as in Clear, so the removed value is destroyed without the lock.
  ValueSlot old;
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_) return false;
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  old = std::move(it->second);
  values_.erase(it);
  return true;
}

cef_value_type_t DictionaryValueImpl::GetType(const CefString& key) { return Snapshot(key).type; }

// Null for a missing key, while a stored null value gives an object of type VTYPE_NULL.
CefRefPtr<CefValue> DictionaryValueImpl::GetValue(const CefString& key) {
  const ValueSlot slot = Snapshot(key);
  return slot.IsValid() ? slot.ToValue() : nullptr;
}

bool DictionaryValueImpl::GetBool(const CefString& key) {
  const ValueSlot slot = Snapshot(key);
  return slot.type == VTYPE_BOOL && slot.bool_value;
}

// Types are matched exactly and not converted: a stored double 2.0 reads as 0 here, just as a
// missing key does. GetType tells the cases apart.
int DictionaryValueImpl::GetInt(const CefString& key) {
  const ValueSlot slot = Snapshot(key);
  return slot.type == VTYPE_INT ? slot.int_value : 0;
}

double DictionaryValueImpl::GetDouble(const CefString& key) {
  const ValueSlot slot = Snapshot(key);
  return slot.type == VTYPE_DOUBLE ? slot.double_value : 0;
}

CefString DictionaryValueImpl::GetString(const CefString& key) {
  const ValueSlot slot = Snapshot(key);
  return slot.type == VTYPE_STRING ? slot.string_value : CefString();
}

CefRefPtr<CefBinaryValue> DictionaryValueImpl::GetBinary(const CefString& key) {
  return Snapshot(key).binary;
}

// Changes made through the returned object show in this dictionary. JsonReader depends on this to
// fill children after storing them.
CefRefPtr<CefDictionaryValue> DictionaryValueImpl::GetDictionary(const CefString& key) {
  return Snapshot(key).dictionary;
}

CefRefPtr<CefListValue> DictionaryValueImpl::GetList(const CefString& key) {
  return Snapshot(key).list;
}

bool DictionaryValueImpl::SetValue(const CefString& key, CefRefPtr<CefValue> value) {
  return Store(key, ValueSlot::ValueCopy(value));
}

bool DictionaryValueImpl::SetNull(const CefString& key) { return Store(key, ValueSlot::Null()); }

bool DictionaryValueImpl::SetBool(const CefString& key, bool value) {
  return Store(key, ValueSlot::Bool(value));
}

bool DictionaryValueImpl::SetInt(const CefString& key, int value) {
  return Store(key, ValueSlot::Int(value));
}

bool DictionaryValueImpl::SetDouble(const CefString& key, double value) {
  return Store(key, ValueSlot::Double(value));
}

bool DictionaryValueImpl::SetString(const CefString& key, const CefString& value) {
  return Store(key, ValueSlot::String(value));
}

bool DictionaryValueImpl::SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value) {
  return Store(key, ValueSlot::BinaryCopy(value));
}

bool DictionaryValueImpl::SetDictionary(const CefString& key,
                                        CefRefPtr<CefDictionaryValue> value) {
  return Store(key, ValueSlot::DictionaryCopy(value));
}

bool DictionaryValueImpl::SetList(const CefString& key, CefRefPtr<CefListValue> value) {
  return Store(key, ValueSlot::ListCopy(value));
}

// The lock is held just for the lookup and the copy, so callers may work on the result at leisure.
ValueSlot DictionaryValueImpl::Snapshot(const CefString& key) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = values_.find(key);
  if (it != values_.end()) return it->second;
  ValueSlot missing;
  // Set explicitly so that a missing key differs from a stored value of any type.
  missing.type = VTYPE_INVALID;
  return missing;
}

DictionaryValueImpl::Map DictionaryValueImpl::SnapshotAll() {
  std::lock_guard<std::mutex> guard(lock_);
  return values_;
}

// The single way in for the setters. A new value replaces the old one whatever its type:
// SetInt("a", 1) followed by SetString("a", "x") leaves one entry, a string.
bool DictionaryValueImpl::Store(const CefString& key, ValueSlot slot) {
  if (!slot.IsValid()) return false;
  ValueSlot old;
  std::lock_guard<std::mutex> guard(lock_);
  // Tested under the same lock as the write, so SetReadOnly cannot take effect between the two.
  if (read_only_) return false;
  ValueSlot& target = values_[key];
  // Moves the old value out to be destroyed after the guard; for a new key this swaps two default
  // slots.
  std::swap(old, target);
  target = std::move(slot);
  return true;
}

}  // namespace cef_framework
