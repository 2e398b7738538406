/*
 * Implements the API's script values: primitives are kept as plain C++ data, while objects hold a
 * JSCValue that their ContextState tracks. Work on an object mostly follows one path: ObjectState
 * gives the live state or null, a Scope over it decides whether to go on, the engine or a script
 * helper is called, and any exception is taken from the state. Reads, writes, deletes and function
 * calls keep a script failure in last_exception_ for the caller to query. Objects with native data
 * are linked by a record id to a NativeRecord, which holds the handler, accessor, user data or
 * buffer callback.
 */
#include "script/JscV8Value.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "framework/FrameworkLog.h"
#include "script/ContextState.h"
#include "script/JscText.h"
#include "script/JscV8Context.h"
#include "script/JscV8Exception.h"
#include "script/NativeBindings.h"

namespace cef_webkit {

namespace {

typedef ContextState::Scope Scope;

// Means "looked up, has no record". It differs from 0, which means the lookup has not been made
// yet.
constexpr uint64_t kNoRecord = std::numeric_limits<uint64_t>::max();

void Log(const std::string& text) {
  cef_framework::FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__, text);
}

// The API's flags forbid while the engine's flags permit, so each one is inverted. READONLY alone
// gives enumerable and configurable without writable; no attribute at all gives all three.
JSCValuePropertyFlags FlagsOf(cef_v8_propertyattribute_t attribute) {
  int flags = 0;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM)) flags |= JSC_VALUE_PROPERTY_ENUMERABLE;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE)) flags |= JSC_VALUE_PROPERTY_CONFIGURABLE;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_READONLY)) flags |= JSC_VALUE_PROPERTY_WRITABLE;
  return static_cast<JSCValuePropertyFlags>(flags);
}

}  // namespace

JscV8Value::JscV8Value(std::shared_ptr<ContextState> state, Kind kind)
    : state_(std::move(state)), kind_(kind) {}

// object_ is not unreferenced here; the state that tracks this value is told to forget it instead.
// Primitives were never tracked, so they return early.
JscV8Value::~JscV8Value() {
  if (kind_ != Kind::kObject || !state_) return;
  // Detaching calls into the engine, so it is done only on the owner thread and while the context
  // is valid. On another thread the buffer is left alone and just the tracking ends.
  if (unexposed_buffer_ && record_id_ != kNoRecord && state_->OnOwnerThread() &&
      state_->valid()) {
    // Script never saw it, so nothing can use the memory any more.
    Scope scope(state_.get(), "CefV8Value release");
    if (scope) state_->records().DetachBuffer(state_.get(), record_id_);
  }
  state_->ForgetObject(this);
}

CefRefPtr<JscV8Value> JscV8Value::MakePlain(std::shared_ptr<ContextState> state, Kind kind) {
  return new JscV8Value(std::move(state), kind);
}

CefRefPtr<JscV8Value> JscV8Value::MakeBool(std::shared_ptr<ContextState> state, bool value) {
  CefRefPtr<JscV8Value> made = new JscV8Value(std::move(state), Kind::kBool);
  made->bool_ = value;
  return made;
}

CefRefPtr<JscV8Value> JscV8Value::MakeNumber(std::shared_ptr<ContextState> state, double value,
                                             NumberType type) {
  CefRefPtr<JscV8Value> made = new JscV8Value(std::move(state), Kind::kNumber);
  made->number_ = value;
  made->number_type_ = type;
  return made;
}

CefRefPtr<JscV8Value> JscV8Value::MakeString(std::shared_ptr<ContextState> state,
                                             const CefString& value) {
  CefRefPtr<JscV8Value> made = new JscV8Value(std::move(state), Kind::kString);
  made->string_ = value;
  return made;
}

// Stores the given pointer without adding a reference, so the caller's reference passes to the
// value. A record_id of 0 leaves the record to be looked up on first need.
CefRefPtr<JscV8Value> JscV8Value::MakeObject(std::shared_ptr<ContextState> state,
                                             JSCValue* object, uint64_t record_id) {
  // Read before the next line moves the shared pointer away, after which `state` is empty.
  ContextState* owner = state.get();
  CefRefPtr<JscV8Value> made = new JscV8Value(std::move(state), Kind::kObject);
  made->object_ = object;
  made->record_id_ = record_id;
  owner->TrackObject(made.get());
  return made;
}

// Primitives hold nothing of the engine and may be used in any context; an object is tied to the
// state it was made in.
bool JscV8Value::BelongsTo(const ContextState* state) const {
  return kind_ != Kind::kObject || state_.get() == state;
}

// Returns a new reference that the caller must unref. Primitives are built afresh in the given
// context, and an object whose JSCValue was taken away gives null.
JSCValue* JscV8Value::ToJsc(ContextState* state) {
  JSCContext* js = state->js();
  switch (kind_) {
    case Kind::kUndefined:
      return jsc_value_new_undefined(js);
    case Kind::kNull:
      return jsc_value_new_null(js);
    case Kind::kBool:
      return jsc_value_new_boolean(js, bool_);
    case Kind::kNumber:
      return jsc_value_new_number(js, number_);
    case Kind::kString:
      return NewString(js, string_);
    case Kind::kObject:
      break;
  }
  if (!object_) return nullptr;
  // From here on script may reach the buffer, so the destructor must no longer detach its memory.
  unexposed_buffer_ = false;
  return static_cast<JSCValue*>(g_object_ref(object_));
}

// Hands the reference over without dropping it. Afterwards ObjectState returns null, so later
// operations on this value fall back to their defaults instead of touching the engine.
JSCValue* JscV8Value::TakeObject() {
  JSCValue* object = object_;
  object_ = nullptr;
  return object;
}

// The common gate for object operations: null for primitives, released contexts and objects
// already taken. Callers pass the result straight to a Scope and rely on it testing false for
// null.
ContextState* JscV8Value::ObjectState() const {
  return kind_ == Kind::kObject && state_ && state_->valid() && object_ ? state_.get() : nullptr;
}

// A value made without a state belongs to no context and so stays valid; the others become invalid
// with their context.
bool JscV8Value::IsValid() { return !state_ || state_->valid(); }

bool JscV8Value::IsUndefined() { return IsValid() && kind_ == Kind::kUndefined; }
bool JscV8Value::IsNull() { return IsValid() && kind_ == Kind::kNull; }
bool JscV8Value::IsBool() { return IsValid() && kind_ == Kind::kBool; }
bool JscV8Value::IsString() { return IsValid() && kind_ == Kind::kString; }
bool JscV8Value::IsDouble() { return IsValid() && kind_ == Kind::kNumber; }
bool JscV8Value::IsObject() { return IsValid() && kind_ == Kind::kObject; }

// NaN fails since it equals nothing, and infinity passes the floor test but fails the range.
// 3000000000 is thus a UInt but not an Int, -1 is the reverse, and 2.5 is neither. A number typed
// kDouble is refused even when it is whole.
bool JscV8Value::IsWholeIn(double low, double high) const {
  return kind_ == Kind::kNumber && number_type_ != NumberType::kDouble &&
         std::floor(number_) == number_ && number_ >= low && number_ <= high;
}

bool JscV8Value::IsInt() {
  return IsValid() && IsWholeIn(std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max());
}

bool JscV8Value::IsUInt() {
  return IsValid() && IsWholeIn(0, std::numeric_limits<uint32_t>::max());
}

// The answer is cached after the first successful check. When the Scope refuses, kUnknown is
// returned without being stored, so a later call can try again.
JscV8Value::ObjectType JscV8Value::TypeOfObject() {
  if (object_type_ != ObjectType::kUnknown) return object_type_;
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value type check");
  if (!scope) return ObjectType::kUnknown;
  if (jsc_value_is_function(object_)) {
    object_type_ = ObjectType::kFunction;
  } else if (jsc_value_is_array(object_)) {
    object_type_ = ObjectType::kArray;
  } else if (jsc_value_is_array_buffer(object_)) {
    object_type_ = ObjectType::kArrayBuffer;
  } else {
    CefRefPtr<JscV8Exception> exception;
    // The engine checks above do not single out dates, so a script helper gives the class text. If
    // that call fails, the object counts as plain and the exception is dropped.
    JSCValue* name = state->Call(state->helpers().class_of(), {object_}, &exception);
    object_type_ = name && ReadUtf8(name) == "[object Date]" ? ObjectType::kDate
                                                              : ObjectType::kPlain;
    if (name) g_object_unref(name);
  }
  return object_type_;
}

bool JscV8Value::IsDate() { return IsObject() && TypeOfObject() == ObjectType::kDate; }
bool JscV8Value::IsArray() { return IsObject() && TypeOfObject() == ObjectType::kArray; }
bool JscV8Value::IsFunction() { return IsObject() && TypeOfObject() == ObjectType::kFunction; }
bool JscV8Value::IsArrayBuffer() {
  return IsObject() && TypeOfObject() == ObjectType::kArrayBuffer;
}

bool JscV8Value::IsSame(CefRefPtr<CefV8Value> that) {
  JscV8Value* other = dynamic_cast<JscV8Value*>(that.get());
  // Values of different kinds are never the same, so the switch below can compare one field.
  // Numbers compare as doubles whatever their number type: 1 matches 1.0, but NaN does not match
  // itself.
  if (!other || !IsValid() || !other->IsValid() || other->kind_ != kind_) return false;
  switch (kind_) {
    case Kind::kUndefined:
    case Kind::kNull:
      return true;
    case Kind::kBool:
      return bool_ == other->bool_;
    case Kind::kNumber:
      return number_ == other->number_;
    case Kind::kString:
      return string_ == other->string_;
    case Kind::kObject:
      break;
  }
  // The engine keeps one wrapper per script object while any is held.
  return state_ == other->state_ && object_ && object_ == other->object_;
}

bool JscV8Value::GetBoolValue() { return IsValid() && kind_ == Kind::kBool && bool_; }

int32 JscV8Value::GetIntValue() {
  if (!IsValid() || kind_ != Kind::kNumber || !std::isfinite(number_)) return 0;
  // Drops the fraction toward zero, so -3.9 gives -3. The range is tested before the cast because
  // converting an out-of-range double to an integer is undefined; 2147483648 gives 0.
  const double truncated = std::trunc(number_);
  if (truncated < std::numeric_limits<int32_t>::min() ||
      truncated > std::numeric_limits<int32_t>::max()) {
    return 0;
  }
  return static_cast<int32>(truncated);
}

uint32 JscV8Value::GetUIntValue() {
  if (!IsValid() || kind_ != Kind::kNumber || !std::isfinite(number_)) return 0;
  const double truncated = std::trunc(number_);
  // Truncation comes first, so -0.5 becomes negative zero, passes this test and gives 0, and
  // 4294967295.9 still fits as 4294967295.
  if (truncated < 0 || truncated > std::numeric_limits<uint32_t>::max()) return 0;
  return static_cast<uint32>(truncated);
}

double JscV8Value::GetDoubleValue() {
  return IsValid() && kind_ == Kind::kNumber ? number_ : 0.0;
}

CefTime JscV8Value::GetDateValue() {
  CefTime time;
  if (!IsDate()) return time;
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::GetDateValue");
  if (!scope) return time;
  CefRefPtr<JscV8Exception> exception;
  JSCValue* ms = state->Call(state->helpers().date_time(), {object_}, &exception);
  if (!ms) return time;
  const double milliseconds = jsc_value_to_double(ms);
  g_object_unref(ms);
  // An invalid script date has NaN as its time; the default CefTime is then returned, as casting
  // NaN to an integer is undefined.
  if (std::isfinite(milliseconds)) time.SetMilliseconds(static_cast<int64_t>(milliseconds));
  return time;
}

CefString JscV8Value::GetStringValue() {
  return IsValid() && kind_ == Kind::kString ? string_ : CefString();
}

// Looks the id up once and remembers a miss as kNoRecord, so page objects do not repeat the
// search. Callers get 0 for "no record". It needs a live object_, so call it inside a Scope.
uint64_t JscV8Value::RecordId(ContextState* state) {
  if (record_id_ == 0) {
    const uint64_t id = NativeBindings::RecordOf(state, object_);
    record_id_ = id ? id : kNoRecord;
  }
  return record_id_ == kNoRecord ? 0 : record_id_;
}

// Only the id is cached, and the record is found anew on each call, so a record that has since
// gone gives null instead of a stale pointer.
NativeRecord* JscV8Value::Record(ContextState* state) {
  const uint64_t id = RecordId(state);
  return id ? state->records().Find(id) : nullptr;
}

bool JscV8Value::IsUserCreated() {
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::IsUserCreated");
  return scope && Record(state) != nullptr;
}

bool JscV8Value::HasException() { return last_exception_ != nullptr; }

CefRefPtr<CefV8Exception> JscV8Value::GetException() { return last_exception_.get(); }

bool JscV8Value::ClearException() {
  last_exception_ = nullptr;
  return true;
}

bool JscV8Value::WillRethrowExceptions() { return rethrow_; }

bool JscV8Value::SetRethrowExceptions(bool rethrow) {
  rethrow_ = rethrow;
  return true;
}

// Keeps the exception for HasException and GetException. With rethrow on and a state depth above
// 0, it also sets the state's last thrown value as the pending rethrow, so call it right after the
// failure, before other script can run.
void JscV8Value::TakeException(ContextState* state, CefRefPtr<JscV8Exception> exception) {
  last_exception_ = exception;
  if (rethrow_ && state->depth() > 0) state->SetPendingRethrow(state->last_thrown());
}

bool JscV8Value::HasValue(const CefString& key) {
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::HasValue");
  if (!scope) return false;
  const bool has = jsc_value_object_has_property(object_, key.ToString().c_str());
  // The exception is collected from the state but dropped, so a failed check is not seen through
  // HasException.
  state->TakeException();
  return has;
}

bool JscV8Value::HasValue(int index) {
  if (index < 0) return false;
  // Goes through the string overload: index 7 is looked up as the property "7". Negative indexes
  // were refused above, so "-1" is never tried.
  return HasValue(CefString(std::to_string(index)));
}

bool JscV8Value::DeleteValue(const CefString& key) {
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::DeleteValue");
  if (!scope) return false;
  const bool deleted = jsc_value_object_delete_property(object_, key.ToString().c_str());
  CefRefPtr<JscV8Exception> exception = state->TakeException();
  if (exception) TakeException(state, exception);
  // False both when the engine refuses the deletion and when it throws; only the throw leaves an
  // exception to query.
  return deleted && !exception;
}

bool JscV8Value::DeleteValue(int index) {
  if (index < 0) return false;
  return DeleteValue(CefString(std::to_string(index)));
}

CefRefPtr<CefV8Value> JscV8Value::GetValue(const CefString& key) {
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::GetValue");
  if (!scope) return nullptr;
  // Cleared before the read, so after a successful one HasException does not report an older
  // failure.
  last_exception_ = nullptr;
  JSCValue* value = jsc_value_object_get_property(object_, key.ToString().c_str());
  CefRefPtr<JscV8Exception> exception = state->TakeException();
  if (exception) {
    // The engine may hand back a value even when an exception is set, so the reference is dropped
    // on this path too.
    if (value) g_object_unref(value);
    TakeException(state, exception);
    return nullptr;
  }
  CefRefPtr<CefV8Value> made = state->MakeValue(value);
  if (value) g_object_unref(value);
  return made;
}

CefRefPtr<CefV8Value> JscV8Value::GetValue(int index) {
  if (index < 0) return nullptr;
  return GetValue(CefString(std::to_string(index)));
}

// Takes over the reference to `key` and drops it on every path, so callers pass a freshly made key
// and must not unref it. It must run inside the caller's Scope.
bool JscV8Value::Assign(ContextState* state, JSCValue* key, CefRefPtr<CefV8Value> value) {
  JSCValue* assigned = state->ToJsc(value.get(), "CefV8Value::SetValue");
  if (!assigned) {
    g_object_unref(key);
    return false;
  }
  last_exception_ = nullptr;
  CefRefPtr<JscV8Exception> exception;
  // A strict assignment, so accessors and interceptors see it and refusals
  // are reported.
  JSCValue* result = state->Call(state->helpers().set(), {object_, key, assigned}, &exception);
  g_object_unref(assigned);
  g_object_unref(key);
  if (!result) {
    TakeException(state, exception);
    return false;
  }
  g_object_unref(result);
  return true;
}

bool JscV8Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                          PropertyAttribute attribute) {
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::SetValue");
  if (!scope) return false;
  // Without attributes this is an ordinary assignment that can run setters. With attributes the
  // property is defined directly on the object, bypassing setters; READONLY, for example, makes it
  // non-writable but still enumerable and deletable.
  if (attribute == V8_PROPERTY_ATTRIBUTE_NONE) {
    return Assign(state, NewString(state->js(), key), value);
  }
  JSCValue* defined = state->ToJsc(value.get(), "CefV8Value::SetValue");
  if (!defined) return false;
  last_exception_ = nullptr;
  jsc_value_object_define_property_data(object_, key.ToString().c_str(), FlagsOf(attribute),
                                        defined);
  g_object_unref(defined);
  CefRefPtr<JscV8Exception> exception = state->TakeException();
  if (exception) TakeException(state, exception);
  return !exception;
}

bool JscV8Value::SetValue(int index, CefRefPtr<CefV8Value> value) {
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::SetValue");
  // The index is checked before the key is made, since Assign is what releases the key.
  if (!scope || index < 0) return false;
  return Assign(state, jsc_value_new_number(state->js(), index), value);
}

bool JscV8Value::SetValue(const CefString& key, AccessControl /*settings*/,
                          PropertyAttribute attribute) {
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::SetValue");
  if (!scope) return false;
  const uint64_t id = RecordId(state);
  NativeRecord* record = id ? state->records().Find(id) : nullptr;
  // The accessor to forward to lives in the record, so an object without one cannot take such a
  // property.
  if (!record || !record->accessor) {
    Log("CefV8Value::SetValue with access control on an object without accessor");
    return false;
  }
  CefRefPtr<JscV8Exception> exception;
  // Read-only is passed as it stands while the other two flags are inverted. DONTENUM alone thus
  // gives a writable, non-enumerable, configurable property.
  const bool ok = NativeBindings::DefineAccessor(
      state->shared_from_this(), object_, id, key, attribute & V8_PROPERTY_ATTRIBUTE_READONLY,
      !(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM),
      !(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE), &exception);
  if (exception) TakeException(state, exception);
  return ok;
}

bool JscV8Value::GetKeys(std::vector<CefString>& keys) {
  // Emptied before any check, so a call that fails leaves no old keys with the caller.
  keys.clear();
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::GetKeys");
  if (!scope) return false;
  CefRefPtr<JscV8Exception> exception;
  JSCValue* list = state->Call(state->helpers().keys(), {object_}, &exception);
  if (!list) {
    TakeException(state, exception);
    return false;
  }
  JSCValue* length = jsc_value_object_get_property(list, "length");
  const int count = length ? static_cast<int>(jsc_value_to_double(length)) : 0;
  if (length) g_object_unref(length);
  for (int i = 0; i < count; ++i) {
    JSCValue* key = jsc_value_object_get_property_at_index(list, static_cast<guint>(i));
    keys.push_back(CefString(ReadUtf8(key)));
    if (key) g_object_unref(key);
  }
  g_object_unref(list);
  // Collects what reading the list may have thrown, so it is not blamed on the next operation. The
  // keys read so far are still returned.
  state->TakeException();
  return true;
}

bool JscV8Value::SetUserData(CefRefPtr<CefBaseRefCounted> user_data) {
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::SetUserData");
  if (!scope) return false;
  NativeRecord* record = Record(state);
  // User data is stored in the native record, so an object without one, such as a literal made by
  // page script, is refused.
  if (!record) {
    Log("CefV8Value::SetUserData on an object not made through the script API");
    return false;
  }
  record->user_data = user_data;
  return true;
}

CefRefPtr<CefBaseRefCounted> JscV8Value::GetUserData() {
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::GetUserData");
  if (!scope) return nullptr;
  NativeRecord* record = Record(state);
  return record ? record->user_data : nullptr;
}

int JscV8Value::GetArrayLength() {
  if (!IsArray()) return 0;
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::GetArrayLength");
  if (!scope) return 0;
  JSCValue* length = jsc_value_object_get_property(object_, "length");
  const double count = length ? jsc_value_to_double(length) : 0;
  if (length) g_object_unref(length);
  state->TakeException();
  // Written as a negated test so that NaN also gives 0. Script arrays can be longer than an int
  // can hold: a length of 3000000000 is reported as 2147483647.
  if (!(count > 0)) return 0;
  return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(count);
}

CefRefPtr<CefV8ArrayBufferReleaseCallback> JscV8Value::GetArrayBufferReleaseCallback() {
  if (!IsArrayBuffer()) return nullptr;
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::GetArrayBufferReleaseCallback");
  if (!scope) return nullptr;
  NativeRecord* record = Record(state);
  return record ? record->release_callback : nullptr;
}

bool JscV8Value::NeuterArrayBuffer() {
  if (!IsArrayBuffer()) return false;
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::NeuterArrayBuffer");
  if (!scope) return false;
  const uint64_t id = RecordId(state);
  NativeRecord* record = id ? state->records().Find(id) : nullptr;
  // Only a buffer with a record can be detached, and not once its record is marked released, so
  // the memory is not given up twice.
  if (!record || record->buffer_released) return false;
  state->records().DetachBuffer(state, id);
  return true;
}

CefString JscV8Value::GetFunctionName() {
  if (!IsFunction()) return CefString();
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::GetFunctionName");
  if (!scope) return CefString();
  NativeRecord* record = Record(state);
  // The record's name wins for native functions, because script can redefine the "name" property.
  // Other functions are asked for that property, and a value that is not a string gives an empty
  // name.
  if (record && record->handler) return record->name;
  JSCValue* name = jsc_value_object_get_property(object_, "name");
  CefString text;
  if (name && jsc_value_is_string(name)) text = ReadUtf8(name);
  if (name) g_object_unref(name);
  state->TakeException();
  return text;
}

CefRefPtr<CefV8Handler> JscV8Value::GetFunctionHandler() {
  if (!IsFunction()) return nullptr;
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::GetFunctionHandler");
  if (!scope) return nullptr;
  NativeRecord* record = Record(state);
  return record ? record->handler : nullptr;
}

CefRefPtr<CefV8Value> JscV8Value::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                  const CefV8ValueList& arguments) {
  return ExecuteFunctionWithContext(nullptr, object, arguments);
}

CefRefPtr<CefV8Value> JscV8Value::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                             CefRefPtr<CefV8Value> object,
                                                             const CefV8ValueList& arguments) {
  if (!IsFunction()) {
    Log("CefV8Value::ExecuteFunction on a value that is not a function");
    return nullptr;
  }
  ContextState* state = ObjectState();
  Scope scope(state, "CefV8Value::ExecuteFunction");
  if (!scope) return nullptr;
  // A function runs only in its own context. Null means that context, which is how ExecuteFunction
  // calls this.
  if (context && context.get() != static_cast<CefV8Context*>(state->context().get())) {
    Log("CefV8Value::ExecuteFunctionWithContext with a context of another script context");
    return nullptr;
  }
  // Stays null when no object is given, and CallWith receives that null as the receiver.
  JSCValue* self = nullptr;
  if (object) {
    self = state->ToJsc(object.get(), "CefV8Value::ExecuteFunction");
    if (!self) return nullptr;
  }
  std::vector<JSCValue*> values;
  values.reserve(arguments.size());
  bool ok = true;
  for (const CefRefPtr<CefV8Value>& argument : arguments) {
    JSCValue* value = state->ToJsc(argument.get(), "CefV8Value::ExecuteFunction");
    if (!value) {
      // Stops at the first argument that cannot be converted. The function is not called, but the
      // values converted so far are still released below.
      ok = false;
      break;
    }
    values.push_back(value);
  }
  JSCValue* result = nullptr;
  CefRefPtr<JscV8Exception> exception;
  if (ok) {
    // Cleared only when the call is really made, so a refused argument leaves the earlier
    // exception in place.
    last_exception_ = nullptr;
    result = state->CallWith(object_, self, values, &exception);
  }
  for (JSCValue* value : values) g_object_unref(value);
  if (self) g_object_unref(self);
  if (!ok) return nullptr;
  if (!result) {
    TakeException(state, exception);
    return nullptr;
  }
  // MakeValue does not consume the reference, so it is dropped afterwards, as in GetValue.
  CefRefPtr<CefV8Value> made = state->MakeValue(result);
  g_object_unref(result);
  return made;
}

}  // namespace cef_webkit
