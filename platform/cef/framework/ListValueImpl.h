// The framework's list of typed values.
#pragma once

#include <mutex>
#include <vector>

#include "framework/LiveObject.h"
#include "framework/services/ValueSlot.h"
#include "include/cef_values.h"

namespace cef_framework {

class ListValueImpl : public CefListValue, private LiveObject {
 public:
  ListValueImpl() = default;

  // Refuses every later change, of this list and of its child containers.
  void SetReadOnly();

  bool IsValid() override;
  size_t GetSize() override;
  bool SetSize(size_t size) override;
  cef_value_type_t GetType(size_t index) override;
  CefString GetString(size_t index) override;
  int GetInt(size_t index) override;
  bool GetBool(size_t index) override;
  bool SetString(size_t index, const CefString& value) override;
  bool SetInt(size_t index, int value) override;
  bool SetBool(size_t index, bool value) override;

  bool IsEqual(CefRefPtr<CefListValue> that) override;
  bool IsSame(CefRefPtr<CefListValue> that) override;
  bool IsReadOnly() override;
  CefRefPtr<CefListValue> Copy() override;
  bool Clear() override;
  bool Remove(size_t index) override;
  CefRefPtr<CefValue> GetValue(size_t index) override;
  double GetDouble(size_t index) override;
  CefRefPtr<CefBinaryValue> GetBinary(size_t index) override;
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) override;
  CefRefPtr<CefListValue> GetList(size_t index) override;
  bool SetValue(size_t index, CefRefPtr<CefValue> value) override;
  bool SetNull(size_t index) override;
  bool SetDouble(size_t index, double value) override;
  bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override;

 private:
  ~ListValueImpl() override = default;

  // A copy of the slot at `index` (children shared); VTYPE_INVALID past the end.
  ValueSlot Snapshot(size_t index);
  // Every slot (children shared), so comparisons and copies run unlocked.
  std::vector<ValueSlot> SnapshotAll();
  // Stores `slot` at `index`, growing the list; false for an invalid slot,
  // a read-only list or an index past the size limit (logged).
  bool Store(size_t index, ValueSlot slot);

  std::mutex lock_;
  std::vector<ValueSlot> values_;
  bool read_only_ = false;

  IMPLEMENT_REFCOUNTING(ListValueImpl);
  DISALLOW_COPY_AND_ASSIGN(ListValueImpl);
};

}  // namespace cef_framework
