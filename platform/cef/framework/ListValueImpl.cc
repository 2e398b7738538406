#include "framework/ListValueImpl.h"

#include "framework/FrameworkLog.h"

namespace cef_framework {

namespace {
// Far beyond any message; keeps a stray index from exhausting memory.
constexpr size_t kMaxSize = size_t(1) << 20;
}  // namespace

bool ListValueImpl::IsValid() { return true; }

size_t ListValueImpl::GetSize() {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.size();
}

bool ListValueImpl::SetSize(size_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  if (size > kMaxSize) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "list size " + std::to_string(size) + " refused");
    return false;
  }
  values_.resize(size);
  return true;
}

cef_value_type_t ListValueImpl::GetType(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* value = Find(index);
  return value ? value->type : VTYPE_INVALID;
}

CefString ListValueImpl::GetString(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* value = Find(index);
  return value && value->type == VTYPE_STRING ? value->string_value : CefString();
}

int ListValueImpl::GetInt(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* value = Find(index);
  return value && value->type == VTYPE_INT ? value->int_value : 0;
}

bool ListValueImpl::GetBool(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* value = Find(index);
  return value && value->type == VTYPE_BOOL && value->bool_value;
}

bool ListValueImpl::SetString(size_t index, const CefString& text) {
  std::lock_guard<std::mutex> guard(lock_);
  Value* value = Slot(index);
  if (!value) return false;
  *value = Value();
  value->type = VTYPE_STRING;
  value->string_value = text;
  return true;
}

bool ListValueImpl::SetInt(size_t index, int number) {
  std::lock_guard<std::mutex> guard(lock_);
  Value* value = Slot(index);
  if (!value) return false;
  *value = Value();
  value->type = VTYPE_INT;
  value->int_value = number;
  return true;
}

bool ListValueImpl::SetBool(size_t index, bool flag) {
  std::lock_guard<std::mutex> guard(lock_);
  Value* value = Slot(index);
  if (!value) return false;
  *value = Value();
  value->type = VTYPE_BOOL;
  value->bool_value = flag;
  return true;
}

const ListValueImpl::Value* ListValueImpl::Find(size_t index) const {
  return index < values_.size() ? &values_[index] : nullptr;
}

ListValueImpl::Value* ListValueImpl::Slot(size_t index) {
  if (index >= kMaxSize) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "list index " + std::to_string(index) + " refused");
    return nullptr;
  }
  if (index >= values_.size()) values_.resize(index + 1);
  return &values_[index];
}

}  // namespace cef_framework
