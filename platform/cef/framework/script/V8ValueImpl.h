// A script value. Plain values are copies; objects are references kept alive
// on their world's heap until the value goes. A value of a released context
// is invalid and answers every call with the default.
#pragma once

#include <duktape.h>

#include <memory>

#include "framework/LiveObject.h"
#include "include/cef_v8.h"

namespace cef_framework {

class ScriptWorldState;
class V8ExceptionImpl;
struct ObjectRecord;

class V8ValueImpl : public CefV8Value, private LiveObject {
 public:
  enum class Kind { kUndefined, kNull, kBool, kNumber, kString, kObject };
  // How a number was made: script numbers count as integers when whole.
  enum class NumberType { kInt, kUInt, kDouble, kFromScript };

  // `state` is the world the value belongs to; null for plain values made
  // outside any context (usable in every world).
  static CefRefPtr<V8ValueImpl> MakeUndefined(std::shared_ptr<ScriptWorldState> state);
  static CefRefPtr<V8ValueImpl> MakeNull(std::shared_ptr<ScriptWorldState> state);
  static CefRefPtr<V8ValueImpl> MakeBool(std::shared_ptr<ScriptWorldState> state, bool value);
  static CefRefPtr<V8ValueImpl> MakeNumber(std::shared_ptr<ScriptWorldState> state, double value,
                                           NumberType type);
  static CefRefPtr<V8ValueImpl> MakeString(std::shared_ptr<ScriptWorldState> state,
                                           const CefString& value);
  static CefRefPtr<V8ValueImpl> MakeObject(std::shared_ptr<ScriptWorldState> state, uint32_t ref,
                                           void* heap_pointer);

  // Objects belong to their world only; plain values to every world.
  bool BelongsTo(const ScriptWorldState* state) const;
  // Pushes the script value on its world's heap (plain values on any heap).
  void Push(duk_context* ctx) const;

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

  V8ValueImpl(std::shared_ptr<ScriptWorldState> state, Kind kind);
  ~V8ValueImpl() override;

  // The world of an object value when it may be used now, else null.
  ScriptWorldState* ObjectWorld() const;
  ObjectType TypeOfObject();
  bool IsWholeIn(double low, double high) const;
  // The record of this object (the heap is usable); null when none.
  ObjectRecord* Record(ScriptWorldState* state);
  // Pops the thrown value into last_exception_ (rethrown into the calling
  // script when asked to).
  void TakeException(ScriptWorldState* state);
  // Pushes the object, or a proxy's target (where properties get defined).
  void PushDefinitionTarget(ScriptWorldState* state);
  bool SetKeyed(ScriptWorldState* state, CefRefPtr<CefV8Value> value, PropertyAttribute attribute);
  bool RunKeyedTask(ScriptWorldState* state, duk_safe_call_function task, bool* result);

  std::shared_ptr<ScriptWorldState> state_;
  Kind kind_;
  ObjectType object_type_ = ObjectType::kUnknown;
  NumberType number_type_ = NumberType::kDouble;
  bool bool_ = false;
  double number_ = 0;
  CefString string_;
  uint32_t ref_ = 0;
  void* heap_pointer_ = nullptr;
  CefRefPtr<V8ExceptionImpl> last_exception_;
  bool rethrow_ = false;

  IMPLEMENT_REFCOUNTING(V8ValueImpl);
  DISALLOW_COPY_AND_ASSIGN(V8ValueImpl);
};

}  // namespace cef_framework
