// The framework's single value of any type.
#pragma once

#include <mutex>

#include "framework/LiveObject.h"
#include "framework/services/ValueSlot.h"
#include "include/cef_values.h"

namespace cef_framework {

class ValueImpl : public CefValue, private LiveObject {
 public:
  ValueImpl() = default;

  // Takes `slot` as it is (no copy); false for an invalid one.
  bool Assign(ValueSlot slot);
  // A copy of the held slot (children shared).
  ValueSlot Snapshot();

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return false; }
  bool IsSame(CefRefPtr<CefValue> that) override;
  bool IsEqual(CefRefPtr<CefValue> that) override;
  CefRefPtr<CefValue> Copy() override;
  cef_value_type_t GetType() override;
  bool GetBool() override;
  int GetInt() override;
  double GetDouble() override;
  CefString GetString() override;
  CefRefPtr<CefBinaryValue> GetBinary() override;
  CefRefPtr<CefDictionaryValue> GetDictionary() override;
  CefRefPtr<CefListValue> GetList() override;
  bool SetNull() override;
  bool SetBool(bool value) override;
  bool SetInt(int value) override;
  bool SetDouble(double value) override;
  bool SetString(const CefString& value) override;
  bool SetBinary(CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(CefRefPtr<CefListValue> value) override;

 private:
  ~ValueImpl() override = default;

  std::mutex lock_;
  ValueSlot slot_;

  IMPLEMENT_REFCOUNTING(ValueImpl);
  DISALLOW_COPY_AND_ASSIGN(ValueImpl);
};

}  // namespace cef_framework
