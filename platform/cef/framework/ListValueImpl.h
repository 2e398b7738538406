// The framework's list of simple values.
#pragma once

#include <mutex>
#include <vector>

#include "framework/LiveObject.h"
#include "include/cef_values.h"

namespace cef_framework {

class ListValueImpl : public CefListValue, private LiveObject {
 public:
  ListValueImpl() = default;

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

 private:
  struct Value {
    cef_value_type_t type = VTYPE_NULL;
    bool bool_value = false;
    int int_value = 0;
    CefString string_value;
  };

  ~ListValueImpl() override = default;

  // Callers hold lock_. Null when `index` is past the end.
  const Value* Find(size_t index) const;
  // Grows the list to hold `index`; null (and logged) past the size limit.
  Value* Slot(size_t index);

  std::mutex lock_;
  std::vector<Value> values_;

  IMPLEMENT_REFCOUNTING(ListValueImpl);
  DISALLOW_COPY_AND_ASSIGN(ListValueImpl);
};

}  // namespace cef_framework
