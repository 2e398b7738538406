// A script value. Plain values are copies; objects hold their JSCValue until
// the value goes or its context is released (then the value is invalid and
// answers every call with the default).
#pragma once

#include <jsc/jsc.h>

#include <memory>

#include "framework/LiveObject.h"
#include "include/cef_v8.h"

namespace cef_webkit {

class ContextState;
class JscV8Exception;

class JscV8Value : public CefV8Value, private cef_framework::LiveObject {
 public:
  enum class Kind { kUndefined, kNull, kBool, kNumber, kString, kObject };
  // How a number was made: script numbers count as integers when whole.
  enum class NumberType { kInt, kUInt, kDouble, kFromScript };

  // `state` is the context the value belongs to; null for plain values made
  // outside any context (usable in every context).
  static CefRefPtr<JscV8Value> MakePlain(std::shared_ptr<ContextState> state, Kind kind);
  static CefRefPtr<JscV8Value> MakeBool(std::shared_ptr<ContextState> state, bool value);
  static CefRefPtr<JscV8Value> MakeNumber(std::shared_ptr<ContextState> state, double value,
                                          NumberType type);
  static CefRefPtr<JscV8Value> MakeString(std::shared_ptr<ContextState> state,
                                          const CefString& value);
  // Takes over the reference `object`. `record_id` is its record when made
  // through the API (0: look it up when needed).
  static CefRefPtr<JscV8Value> MakeObject(std::shared_ptr<ContextState> state, JSCValue* object,
                                          uint64_t record_id);

  // Objects belong to their context only; plain values to every context.
  bool BelongsTo(const ContextState* state) const;
  // A new reference to the value in `state`'s context (valid, BelongsTo).
  JSCValue* ToJsc(ContextState* state);
  // The context lets go: the value is invalid from now on. Returns the
  // reference it held (null when none). Under the state's lock.
  JSCValue* TakeObject();
  // A made array buffer nobody gave to script yet: dropping the value is
  // dropping the buffer.
  void MarkUnexposedBuffer() { unexposed_buffer_ = true; }

  bool IsValid() override;
  bool IsUndefined() override;
  bool IsNull() override;
  bool IsBool() override;
  bool IsInt() override;
  bool IsUInt() override;
  bool IsDouble() override;
  bool IsDate() override;
  bool IsString() override;
  bool IsObject() override;
  bool IsArray() override;
  bool IsArrayBuffer() override;
  bool IsFunction() override;
  bool IsSame(CefRefPtr<CefV8Value> that) override;
  bool GetBoolValue() override;
  int32 GetIntValue() override;
  uint32 GetUIntValue() override;
  double GetDoubleValue() override;
  CefTime GetDateValue() override;
  CefString GetStringValue() override;

  bool IsUserCreated() override;
  bool HasException() override;
  CefRefPtr<CefV8Exception> GetException() override;
  bool ClearException() override;
  bool WillRethrowExceptions() override;
  bool SetRethrowExceptions(bool rethrow) override;

  bool HasValue(const CefString& key) override;
  bool HasValue(int index) override;
  bool DeleteValue(const CefString& key) override;
  bool DeleteValue(int index) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(int index) override;
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override;
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
  bool SetValue(const CefString& key, AccessControl settings,
                PropertyAttribute attribute) override;
  bool GetKeys(std::vector<CefString>& keys) override;
  bool SetUserData(CefRefPtr<CefBaseRefCounted> user_data) override;
  CefRefPtr<CefBaseRefCounted> GetUserData() override;

  int GetArrayLength() override;
  CefRefPtr<CefV8ArrayBufferReleaseCallback> GetArrayBufferReleaseCallback() override;
  bool NeuterArrayBuffer() override;

  CefString GetFunctionName() override;
  CefRefPtr<CefV8Handler> GetFunctionHandler() override;
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                   CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) override;

 private:
  enum class ObjectType { kUnknown, kPlain, kArray, kFunction, kDate, kArrayBuffer };

  JscV8Value(std::shared_ptr<ContextState> state, Kind kind);
  ~JscV8Value() override;

  // The context of an object value when it may be used now, else null.
  ContextState* ObjectState() const;
  ObjectType TypeOfObject();
  bool IsWholeIn(double low, double high) const;
  // The record id of this object; 0 when not made through the API.
  uint64_t RecordId(ContextState* state);
  // The record of this object (in a Scope), or null.
  struct NativeRecord* Record(ContextState* state);
  // Keeps the exception of a failed call (and rethrows it when asked to).
  void TakeException(ContextState* state, CefRefPtr<JscV8Exception> exception);
  bool Assign(ContextState* state, JSCValue* key, CefRefPtr<CefV8Value> value);

  std::shared_ptr<ContextState> state_;
  Kind kind_;
  ObjectType object_type_ = ObjectType::kUnknown;
  NumberType number_type_ = NumberType::kDouble;
  bool bool_ = false;
  double number_ = 0;
  CefString string_;
  // Objects: owned; null once the context let go.
  JSCValue* object_ = nullptr;
  // 0 unknown, UINT64_MAX none.
  uint64_t record_id_ = 0;
  bool unexposed_buffer_ = false;
  CefRefPtr<JscV8Exception> last_exception_;
  bool rethrow_ = false;

  IMPLEMENT_REFCOUNTING(JscV8Value);
  DISALLOW_COPY_AND_ASSIGN(JscV8Value);
};

}  // namespace cef_webkit
