/*
 * Implements a list of typed slots that several threads may use, with one mutex guarding the slots
 * and the read-only flag. Getters work on a copy of the slot; typed setters build a slot first and
 * pass it to Store, which checks it, grows the list if needed and puts it in place. Comparing,
 * deep copying and marking children read-only run on a snapshot without the lock, so two lists
 * compared with each other from two threads do not wait on each other's locks.
 */
#include "framework/ListValueImpl.h"

#include "framework/FrameworkLog.h"

namespace cef_framework {

namespace {
// Far beyond any message; keeps a stray index from exhausting memory.
constexpr size_t kMaxSize = size_t(1) << 20;
}  // namespace

void ListValueImpl::SetReadOnly() {
  std::vector<ValueSlot> children;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The flag is set under the same lock that covers the snapshot, so no child can be stored
    // afterwards and be missed by the marking below.
    read_only_ = true;
    children = values_;
  }
  for (const ValueSlot& child : children) child.MarkReadOnly();
}

bool ListValueImpl::IsValid() { return true; }

size_t ListValueImpl::GetSize() {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.size();
}

bool ListValueImpl::SetSize(size_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_) return false;
  if (size > kMaxSize) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "list size " + std::to_string(size) + " refused");
    return false;
  }
  values_.resize(size);
  return true;
}

cef_value_type_t ListValueImpl::GetType(size_t index) { return Snapshot(index).type; }

CefString ListValueImpl::GetString(size_t index) {
  const ValueSlot slot = Snapshot(index);
  // Types are not converted: a slot of another type, or an index past the end, gives an empty
  // string.
  return slot.type == VTYPE_STRING ? slot.string_value : CefString();
}

int ListValueImpl::GetInt(size_t index) {
  const ValueSlot slot = Snapshot(index);
  return slot.type == VTYPE_INT ? slot.int_value : 0;
}

bool ListValueImpl::GetBool(size_t index) {
  const ValueSlot slot = Snapshot(index);
  return slot.type == VTYPE_BOOL && slot.bool_value;
}

double ListValueImpl::GetDouble(size_t index) {
  const ValueSlot slot = Snapshot(index);
  // An int is not widened: a slot holding the int 3 reads as 0 here.
  return slot.type == VTYPE_DOUBLE ? slot.double_value : 0;
}

CefRefPtr<CefBinaryValue> ListValueImpl::GetBinary(size_t index) {
  return Snapshot(index).binary;
}

CefRefPtr<CefDictionaryValue> ListValueImpl::GetDictionary(size_t index) {
  return Snapshot(index).dictionary;
}

CefRefPtr<CefListValue> ListValueImpl::GetList(size_t index) { return Snapshot(index).list; }

CefRefPtr<CefValue> ListValueImpl::GetValue(size_t index) {
  const ValueSlot slot = Snapshot(index);
  // Null for an index past the end, because Snapshot marks the missing slot invalid.
  return slot.IsValid() ? slot.ToValue() : nullptr;
}

bool ListValueImpl::SetString(size_t index, const CefString& value) {
  return Store(index, ValueSlot::String(value));
}

bool ListValueImpl::SetInt(size_t index, int value) { return Store(index, ValueSlot::Int(value)); }

bool ListValueImpl::SetBool(size_t index, bool value) { return Store(index, ValueSlot::Bool(value)); }

bool ListValueImpl::SetNull(size_t index) { return Store(index, ValueSlot::Null()); }

bool ListValueImpl::SetDouble(size_t index, double value) {
  return Store(index, ValueSlot::Double(value));
}

bool ListValueImpl::SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) {
  return Store(index, ValueSlot::BinaryCopy(value));
}

bool ListValueImpl::SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value) {
  return Store(index, ValueSlot::DictionaryCopy(value));
}

bool ListValueImpl::SetList(size_t index, CefRefPtr<CefListValue> value) {
  return Store(index, ValueSlot::ListCopy(value));
}

bool ListValueImpl::SetValue(size_t index, CefRefPtr<CefValue> value) {
  return Store(index, ValueSlot::ValueCopy(value));
}

bool ListValueImpl::IsEqual(CefRefPtr<CefListValue> that) {
  if (!that) return false;
  if (IsSame(that)) return true;
  const std::vector<ValueSlot> mine = SnapshotAll();
  // The other list is read entry by entry and not as one snapshot, so a change made to it
  // meanwhile can affect the answer.
  if (mine.size() != that->GetSize()) return false;
  for (size_t i = 0; i < mine.size(); ++i) {
    const CefRefPtr<CefValue> theirs = that->GetValue(i);
    if (!mine[i].Equals(ValueSlot::ValueCopy(theirs))) return false;
  }
  return true;
}

bool ListValueImpl::IsSame(CefRefPtr<CefListValue> that) {
  return that && static_cast<CefListValue*>(this) == that.get();
}

bool ListValueImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}

CefRefPtr<CefListValue> ListValueImpl::Copy() {
  CefRefPtr<ListValueImpl> copy = new ListValueImpl();
  // The new list is not shared yet, so its slots are filled without taking its lock. It starts
  // writable even when this list is read-only.
  for (const ValueSlot& slot : SnapshotAll()) copy->values_.push_back(slot.DeepCopy());
  return copy;
}

bool ListValueImpl::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_) return false;
  values_.clear();
  return true;
}

bool ListValueImpl::Remove(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_ || index >= values_.size()) return false;
  // Later entries move down by one, so an index a caller kept for one of them no longer fits.
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

ValueSlot ListValueImpl::Snapshot(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  // The caller gets a copy, so it can go on using the slot while another thread replaces or
  // removes the entry.
  if (index < values_.size()) return values_[index];
  ValueSlot missing;
  missing.type = VTYPE_INVALID;
  return missing;
}

std::vector<ValueSlot> ListValueImpl::SnapshotAll() {
  std::lock_guard<std::mutex> guard(lock_);
  return values_;
}

bool ListValueImpl::Store(size_t index, ValueSlot slot) {
  if (!slot.IsValid()) return false;
  // Must be declared ahead of the guard: locals are destroyed in reverse order, so the replaced
  // child's destructor runs only once the lock is released.
  ValueSlot old;
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_) return false;
  // The highest index accepted is 1048575, which makes a list of 1048576 entries, the same limit
  // that SetSize applies.
  if (index >= kMaxSize) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "list index " + std::to_string(index) + " refused");
    return false;
  }
  // Storing at index 5 in a list of 2 gives 6 entries, with default slots at 2 to 4.
  if (index >= values_.size()) values_.resize(index + 1);
  // The replaced child goes after the lock, in `old`.
  std::swap(old, values_[index]);
  values_[index] = std::move(slot);
  return true;
}

}  // namespace cef_framework
