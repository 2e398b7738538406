// The framework's dictionary of typed values, kept in key order.
#pragma once

#include <map>
#include <mutex>

#include "framework/LiveObject.h"
#include "framework/services/ValueSlot.h"
#include "include/cef_values.h"

namespace cef_framework {

// Reference counted and guarded by one mutex, so it can be shared between threads. Single calls
// are atomic, but a sequence such as HasKey followed by GetInt is not: another thread may change
// the entry in between.
class DictionaryValueImpl : public CefDictionaryValue, private LiveObject {
 public:
  DictionaryValueImpl() = default;

  // Refuses every later change, of this dictionary and of its child containers.
  void SetReadOnly();

  // The dictionary owns its data and is not tied to an outside object that could go away, so it
  // stays valid for its whole life.
  bool IsValid() override { return true; }
  bool IsSame(CefRefPtr<CefDictionaryValue> that) override;
  bool IsEqual(CefRefPtr<CefDictionaryValue> that) override;
  bool IsReadOnly() override;
  CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) override;
  size_t GetSize() override;
  bool Clear() override;
  bool HasKey(const CefString& key) override;
  bool GetKeys(KeyList& keys) override;
  bool Remove(const CefString& key) override;
  cef_value_type_t GetType(const CefString& key) override;
  // Null when the key is missing.
  CefRefPtr<CefValue> GetValue(const CefString& key) override;
  bool GetBool(const CefString& key) override;
  int GetInt(const CefString& key) override;
  double GetDouble(const CefString& key) override;
  CefString GetString(const CefString& key) override;
  CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) override;
  // The stored child, not a copy; null when the key is missing.
  CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) override;
  CefRefPtr<CefListValue> GetList(const CefString& key) override;
  bool SetValue(const CefString& key, CefRefPtr<CefValue> value) override;
  bool SetNull(const CefString& key) override;
  bool SetBool(const CefString& key, bool value) override;
  bool SetInt(const CefString& key, int value) override;
  bool SetDouble(const CefString& key, double value) override;
  bool SetString(const CefString& key, const CefString& value) override;
  bool SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(const CefString& key, CefRefPtr<CefListValue> value) override;

 private:
  // Ordered by key, which fixes the order that GetKeys reports and in which JsonWriter writes
  // members.
  typedef std::map<CefString, ValueSlot> Map;

  // Private, so the object cannot be deleted directly or put on the stack; releasing the last
  // reference destroys it.
  ~DictionaryValueImpl() override = default;

  // A copy of the slot (children shared); VTYPE_INVALID when missing.
  ValueSlot Snapshot(const CefString& key);
  // The whole map at one moment, for walks that must not hold the lock.
  Map SnapshotAll();
  // False for an invalid slot or a read-only dictionary.
  bool Store(const CefString& key, ValueSlot slot);

  // Guards values_ and read_only_. It is not recursive, so a method holding it must not call
  // another that locks.
  std::mutex lock_;
  Map values_;
  // Goes from false to true once and is not reset; Copy is the way back to a writable dictionary.
  bool read_only_ = false;

  IMPLEMENT_REFCOUNTING(DictionaryValueImpl);
  DISALLOW_COPY_AND_ASSIGN(DictionaryValueImpl);
};

}  // namespace cef_framework
