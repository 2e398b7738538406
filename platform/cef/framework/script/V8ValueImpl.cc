/*
 * Holds one script value for native code and runs the API's calls on it. Undefined, null,
 * booleans, numbers and strings are copies kept in the members, so reading them needs no heap; an
 * object is a reference into the heap of state_. An object call takes the state from ObjectWorld,
 * enters an ApiScope, pushes its operands, and pops whatever was left, so that the stack ends as
 * it began. Work that may throw goes through SafeCall; reads, writes and function calls pass a
 * thrown value to TakeException, which keeps it for GetException.
 */
#include "framework/script/V8ValueImpl.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "framework/FrameworkLog.h"
#include "framework/script/DukTasks.h"
#include "framework/script/DukText.h"
#include "framework/script/NativeBindings.h"
#include "framework/script/ScriptWorldState.h"
#include "framework/script/V8ContextImpl.h"
#include "framework/script/V8ExceptionImpl.h"

namespace cef_framework {

namespace {

typedef ScriptWorldState::ApiScope ApiScope;

void Log(const std::string& text) {
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__, text);
}

// Turns the API's negative attributes into Duktape's positive flags. READONLY with DONTENUM, for
// example, gives a property that is configurable but neither enumerable nor writable.
duk_uint_t DefineFlags(cef_v8_propertyattribute_t attribute, bool with_writable) {
  // The HAVE bits say that a setting is given at all. Without them, redefining an existing
  // property would keep its old setting instead of clearing it.
  duk_uint_t flags = DUK_DEFPROP_HAVE_ENUMERABLE | DUK_DEFPROP_HAVE_CONFIGURABLE;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM)) flags |= DUK_DEFPROP_ENUMERABLE;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE)) flags |= DUK_DEFPROP_CONFIGURABLE;
  // Accessor properties have no writable setting, and a definition that gives both a getter or
  // setter and writable is rejected with a TypeError.
  if (with_writable) {
    flags |= DUK_DEFPROP_HAVE_WRITABLE;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_READONLY)) flags |= DUK_DEFPROP_WRITABLE;
  }
  return flags;
}

}  // namespace

V8ValueImpl::V8ValueImpl(std::shared_ptr<ScriptWorldState> state, Kind kind)
    : state_(std::move(state)), kind_(kind) {}

V8ValueImpl::~V8ValueImpl() {
  // The last reference may go on any thread, which DropRef allows. Plain values hold nothing in
  // the heap.
  if (kind_ == Kind::kObject && state_) state_->DropRef(ref_);
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeUndefined(std::shared_ptr<ScriptWorldState> state) {
  return new V8ValueImpl(std::move(state), Kind::kUndefined);
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeNull(std::shared_ptr<ScriptWorldState> state) {
  return new V8ValueImpl(std::move(state), Kind::kNull);
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeBool(std::shared_ptr<ScriptWorldState> state,
                                             bool value) {
  CefRefPtr<V8ValueImpl> made = new V8ValueImpl(std::move(state), Kind::kBool);
  made->bool_ = value;
  return made;
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeNumber(std::shared_ptr<ScriptWorldState> state,
                                               double value, NumberType type) {
  CefRefPtr<V8ValueImpl> made = new V8ValueImpl(std::move(state), Kind::kNumber);
  made->number_ = value;
  made->number_type_ = type;
  return made;
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeString(std::shared_ptr<ScriptWorldState> state,
                                               const CefString& value) {
  CefRefPtr<V8ValueImpl> made = new V8ValueImpl(std::move(state), Kind::kString);
  made->string_ = value;
  return made;
}

CefRefPtr<V8ValueImpl> V8ValueImpl::MakeObject(std::shared_ptr<ScriptWorldState> state,
                                               uint32_t ref, void* heap_pointer) {
  CefRefPtr<V8ValueImpl> made = new V8ValueImpl(std::move(state), Kind::kObject);
  made->ref_ = ref;
  made->heap_pointer_ = heap_pointer;
  return made;
}

// Says whether the value may be pushed into the heap of `state`.
bool V8ValueImpl::BelongsTo(const ScriptWorldState* state) const {
  // Plain values are copies: any world may take them.
  return kind_ != Kind::kObject || state_.get() == state;
}

// Adds exactly one value to the stack. For an object, `ctx` must be the heap of its own world,
// because both the pointer and the reference mean something only there.
void V8ValueImpl::Push(duk_context* ctx) const {
  switch (kind_) {
    case Kind::kUndefined:
      duk_push_undefined(ctx);
      break;
    case Kind::kNull:
      duk_push_null(ctx);
      break;
    case Kind::kBool:
      duk_push_boolean(ctx, bool_);
      break;
    case Kind::kNumber:
      duk_push_number(ctx, number_);
      break;
    case Kind::kString:
      PushText(ctx, string_);
      break;
    case Kind::kObject:
      // A known heap pointer is pushed directly, which saves the lookup of the reference.
      if (heap_pointer_) {
        duk_push_heapptr(ctx, heap_pointer_);
      } else {
        state_->PushRef(ref_);
      }
      break;
  }
}

// Null for plain values and after disposal. ApiScope does not enter on a null state, so callers
// can pass the result on and test only the scope. The raw pointer stays good because state_ holds
// the state for the life of this value.
ScriptWorldState* V8ValueImpl::ObjectWorld() const {
  return kind_ == Kind::kObject && state_ && !state_->disposed() ? state_.get() : nullptr;
}

// A value made with no current world has no state and does not become invalid.
bool V8ValueImpl::IsValid() { return !state_ || !state_->disposed(); }

bool V8ValueImpl::IsUndefined() { return IsValid() && kind_ == Kind::kUndefined; }
bool V8ValueImpl::IsNull() { return IsValid() && kind_ == Kind::kNull; }
bool V8ValueImpl::IsBool() { return IsValid() && kind_ == Kind::kBool; }
bool V8ValueImpl::IsString() { return IsValid() && kind_ == Kind::kString; }
// True for every number, including those made as kInt or kUInt, so an integer answers true to both
// IsInt and IsDouble.
bool V8ValueImpl::IsDouble() { return IsValid() && kind_ == Kind::kNumber; }
bool V8ValueImpl::IsObject() { return IsValid() && kind_ == Kind::kObject; }

// A number made as kDouble fails even when it is whole: 3.0 from CreateDouble is not an integer
// here. NaN fails too, since it does not equal its own floor.
bool V8ValueImpl::IsWholeIn(double low, double high) const {
  return kind_ == Kind::kNumber && number_type_ != NumberType::kDouble &&
         std::floor(number_) == number_ && number_ >= low && number_ <= high;
}

// The ranges overlap: 5 made by CreateInt is both int and uint, -1 is only an int, and 3000000000
// made by CreateUInt is only a uint.
bool V8ValueImpl::IsInt() {
  return IsValid() && IsWholeIn(std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max());
}

bool V8ValueImpl::IsUInt() {
  return IsValid() && IsWholeIn(0, std::numeric_limits<uint32_t>::max());
}

// Works out the type on first use and keeps it in object_type_. When the scope is not entered the
// answer is kUnknown and is not kept, so a later call tries again.
V8ValueImpl::ObjectType V8ValueImpl::TypeOfObject() {
  if (object_type_ != ObjectType::kUnknown) return object_type_;
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value type check");
  if (!scope) return ObjectType::kUnknown;
  duk_context* ctx = state->ctx();
  Push(ctx);
  if (duk_is_function(ctx, -1)) {
    object_type_ = ObjectType::kFunction;
  } else if (duk_is_array(ctx, -1)) {
    object_type_ = ObjectType::kArray;
  } else {
    // Only objects that are neither functions nor arrays get here, so ClassOf is called for the
    // rest alone; a failed lookup gives an empty name and counts as plain.
    const std::string name = state->ClassOf(-1);
    object_type_ = name == "Date"          ? ObjectType::kDate
                   : name == "ArrayBuffer" ? ObjectType::kArrayBuffer
                                           : ObjectType::kPlain;
  }
  duk_pop(ctx);
  return object_type_;
}

bool V8ValueImpl::IsDate() { return IsObject() && TypeOfObject() == ObjectType::kDate; }
bool V8ValueImpl::IsArray() { return IsObject() && TypeOfObject() == ObjectType::kArray; }
bool V8ValueImpl::IsFunction() { return IsObject() && TypeOfObject() == ObjectType::kFunction; }
bool V8ValueImpl::IsArrayBuffer() {
  return IsObject() && TypeOfObject() == ObjectType::kArrayBuffer;
}

// Values of different kinds are never the same, with no conversion: the number 1 and the string
// "1" differ. Invalid values match nothing, not even themselves.
bool V8ValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  V8ValueImpl* other = dynamic_cast<V8ValueImpl*>(that.get());
  if (!other || !IsValid() || !other->IsValid() || other->kind_ != kind_) return false;
  switch (kind_) {
    case Kind::kUndefined:
    case Kind::kNull:
      return true;
    case Kind::kBool:
      return bool_ == other->bool_;
    case Kind::kNumber:
      // The number type is ignored, so 1 as an int equals 1 as a double. NaN is not the same as
      // NaN.
      return number_ == other->number_;
    case Kind::kString:
      return string_ == other->string_;
    case Kind::kObject:
      break;
  }
  // References and heap pointers of different worlds cannot be compared.
  if (state_ != other->state_) return false;
  // Reached when at least one side knows its pointer; if only one does, the two count as
  // different.
  if (heap_pointer_ || other->heap_pointer_) return heap_pointer_ == other->heap_pointer_;
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::IsSame");
  if (!scope) return false;
  Push(state->ctx());
  other->Push(state->ctx());
  // Two references can stand for one object, so the objects themselves are compared, not the
  // reference numbers.
  const bool same = duk_samevalue(state->ctx(), -1, -2) != 0;
  duk_pop_2(state->ctx());
  return same;
}

bool V8ValueImpl::GetBoolValue() { return IsValid() && kind_ == Kind::kBool && bool_; }

// Cuts the fraction off towards zero: 3.9 gives 3 and -3.9 gives -3. NaN, infinities and values
// outside the range, such as 3000000000, give 0.
int32 V8ValueImpl::GetIntValue() {
  if (!IsValid() || kind_ != Kind::kNumber || !std::isfinite(number_)) return 0;
  const double truncated = std::trunc(number_);
  // Tested before the cast, because converting a double that does not fit into an integer is
  // undefined behaviour.
  if (truncated < std::numeric_limits<int32_t>::min() ||
      truncated > std::numeric_limits<int32_t>::max()) {
    return 0;
  }
  return static_cast<int32>(truncated);
}

uint32 V8ValueImpl::GetUIntValue() {
  if (!IsValid() || kind_ != Kind::kNumber || !std::isfinite(number_)) return 0;
  const double truncated = std::trunc(number_);
  // Tests the truncated number, so -0.5 passes and gives 0, while -1 is refused and also gives 0.
  if (truncated < 0 || truncated > std::numeric_limits<uint32_t>::max()) return 0;
  return static_cast<uint32>(truncated);
}

double V8ValueImpl::GetDoubleValue() {
  return IsValid() && kind_ == Kind::kNumber ? number_ : 0.0;
}

CefTime V8ValueImpl::GetDateValue() {
  CefTime time;
  if (!IsDate()) return time;
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::GetDateValue");
  if (!scope) return time;
  Push(state->ctx());
  const double ms = state->DateMilliseconds(-1);
  duk_pop(state->ctx());
  // An invalid Date has NaN as its time, as does a failed read; both leave the default CefTime.
  if (std::isfinite(ms)) time.SetMilliseconds(static_cast<int64_t>(ms));
  return time;
}

CefString V8ValueImpl::GetStringValue() {
  return IsValid() && kind_ == Kind::kString ? string_ : CefString();
}

// The native record attached to this object, or null when it has none. It works on the stack
// directly, so callers must already be inside an ApiScope. The record stays with the world's
// ObjectRecords; the pointer is for use within the call.
ObjectRecord* V8ValueImpl::Record(ScriptWorldState* state) {
  Push(state->ctx());
  ObjectRecord* record = state->records().Find(state->ctx(), -1);
  duk_pop(state->ctx());
  return record;
}

bool V8ValueImpl::IsUserCreated() {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::IsUserCreated");
  // Objects that script made by itself have no record, and that is what tells them apart.
  return scope && Record(state) != nullptr;
}

bool V8ValueImpl::HasException() { return last_exception_ != nullptr; }

CefRefPtr<CefV8Exception> V8ValueImpl::GetException() { return last_exception_.get(); }

bool V8ValueImpl::ClearException() {
  last_exception_ = nullptr;
  return true;
}

bool V8ValueImpl::WillRethrowExceptions() { return rethrow_; }

// Only stores the choice; TakeException reads it when a later call throws.
bool V8ValueImpl::SetRethrowExceptions(bool rethrow) {
  rethrow_ = rethrow;
  return true;
}

// Expects the thrown value on top of the stack and removes it, so a caller must not pop again
// after this.
void V8ValueImpl::TakeException(ScriptWorldState* state) {
  last_exception_ = state->MakeException(-1);
  // A rethrow needs script to return to, which is the case only while a protected call is running.
  // At depth 0 the exception is just kept for GetException.
  if (rethrow_ && state->depth() > 0) state->SetPendingRethrow(-1);
  // Last, because both calls above read the value at index -1.
  duk_pop(state->ctx());
}

// Pushes the object on which properties are to be defined: the target when this object is a proxy,
// otherwise the object itself. One value is added either way.
void V8ValueImpl::PushDefinitionTarget(ScriptWorldState* state) {
  duk_context* ctx = state->ctx();
  Push(ctx);
  // The target was pushed above the proxy; removing the proxy leaves only the target.
  if (NativeBindings::PushProxyTarget(ctx, -1)) duk_remove(ctx, -2);
}

// Stack: [object key] -> runs `task`; its boolean result in `result`.
bool V8ValueImpl::RunKeyedTask(ScriptWorldState* state, duk_safe_call_function task,
                               bool* result) {
  // The task takes both operands and SafeCall leaves one value in their place, a result or a
  // thrown value, so one pop is right on both paths.
  if (!state->SafeCall(task, nullptr, 2)) {
    // The thrown value is dropped: has and delete report false and leave last_exception_ as it
    // was.
    duk_pop(state->ctx());
    return false;
  }
  *result = duk_to_boolean(state->ctx(), -1) != 0;
  duk_pop(state->ctx());
  return true;
}

bool V8ValueImpl::HasValue(const CefString& key) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::HasValue");
  if (!scope) return false;
  Push(state->ctx());
  PushText(state->ctx(), key);
  bool has = false;
  // Both parts are needed: the first is false when the task threw, the second when it ran and the
  // property is absent.
  return RunKeyedTask(state, &duk_tasks::HasProp, &has) && has;
}

bool V8ValueImpl::HasValue(int index) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::HasValue");
  // Tested before anything is pushed, so there is no stack to restore. A negative index would
  // otherwise become a large unsigned key in the cast below.
  if (!scope || index < 0) return false;
  Push(state->ctx());
  duk_push_uint(state->ctx(), static_cast<duk_uint_t>(index));
  bool has = false;
  return RunKeyedTask(state, &duk_tasks::HasProp, &has) && has;
}

bool V8ValueImpl::DeleteValue(const CefString& key) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::DeleteValue");
  if (!scope) return false;
  Push(state->ctx());
  PushText(state->ctx(), key);
  bool deleted = false;
  return RunKeyedTask(state, &duk_tasks::DeleteProp, &deleted) && deleted;
}

bool V8ValueImpl::DeleteValue(int index) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::DeleteValue");
  if (!scope || index < 0) return false;
  Push(state->ctx());
  duk_push_uint(state->ctx(), static_cast<duk_uint_t>(index));
  bool deleted = false;
  return RunKeyedTask(state, &duk_tasks::DeleteProp, &deleted) && deleted;
}

// Returns null only for a failure; a property that is merely absent comes back as an undefined
// value, since reading it does not throw.
CefRefPtr<CefV8Value> V8ValueImpl::GetValue(const CefString& key) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::GetValue");
  if (!scope) return nullptr;
  // Cleared before the read, so that HasException afterwards speaks of this call and not of an
  // earlier one.
  last_exception_ = nullptr;
  Push(state->ctx());
  PushText(state->ctx(), key);
  // Protected because the read can run script, such as a getter, and a throw outside a protected
  // call is fatal to a Duktape heap.
  if (!state->SafeCall(&duk_tasks::GetProp, nullptr, 2)) {
    TakeException(state);
    return nullptr;
  }
  CefRefPtr<CefV8Value> value = state->MakeValue(-1);
  duk_pop(state->ctx());
  return value;
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(int index) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::GetValue");
  if (!scope || index < 0) return nullptr;
  last_exception_ = nullptr;
  Push(state->ctx());
  duk_push_uint(state->ctx(), static_cast<duk_uint_t>(index));
  if (!state->SafeCall(&duk_tasks::GetProp, nullptr, 2)) {
    // Takes the thrown value off the stack, which is why this path has no pop of its own.
    TakeException(state);
    return nullptr;
  }
  CefRefPtr<CefV8Value> value = state->MakeValue(-1);
  duk_pop(state->ctx());
  return value;
}

// Stack: [object key] -> stores `value` under the key.
bool V8ValueImpl::SetKeyed(ScriptWorldState* state, CefRefPtr<CefV8Value> value,
                           PropertyAttribute attribute) {
  duk_context* ctx = state->ctx();
  // Refuses null, invalid values and objects of another world. Nothing was pushed then, so only
  // the object and key that the caller left are popped.
  if (!state->PushValue(value.get(), "CefV8Value::SetValue")) {
    duk_pop_2(ctx);
    return false;
  }
  last_exception_ = nullptr;
  bool ok;
  if (attribute == V8_PROPERTY_ATTRIBUTE_NONE) {
    // An assignment, so accessors and interceptors see it.
    ok = state->SafeCall(&duk_tasks::PutProp, nullptr, 3);
  } else {
    // Defining instead of assigning is what lets the attributes be set. The flags live on this
    // frame, which is enough because SafeCall runs the task before it returns.
    duk_uint_t flags = DefineFlags(attribute, true);
    ok = state->SafeCall(&duk_tasks::DefineValue, &flags, 3);
  }
  if (!ok) {
    TakeException(state);
    return false;
  }
  duk_pop(ctx);
  return true;
}

bool V8ValueImpl::SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                           PropertyAttribute attribute) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::SetValue");
  if (!scope) return false;
  // An assignment has to go to the object itself so that a proxy sees it, while a definition with
  // attributes goes to the target behind the proxy. SetKeyed makes the same choice of task, so the
  // two tests must agree.
  if (attribute == V8_PROPERTY_ATTRIBUTE_NONE) {
    Push(state->ctx());
  } else {
    PushDefinitionTarget(state);
  }
  PushText(state->ctx(), key);
  return SetKeyed(state, value, attribute);
}

bool V8ValueImpl::SetValue(int index, CefRefPtr<CefV8Value> value) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::SetValue");
  if (!scope || index < 0) return false;
  Push(state->ctx());
  duk_push_uint(state->ctx(), static_cast<duk_uint_t>(index));
  // Indexed writes take no attributes, so they are plain assignments.
  return SetKeyed(state, value, V8_PROPERTY_ATTRIBUTE_NONE);
}

// Defines a property whose reads and writes go to the accessor given when the object was created.
// No value is stored here.
bool V8ValueImpl::SetValue(const CefString& key, AccessControl /*settings*/,
                           PropertyAttribute attribute) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::SetValue");
  if (!scope) return false;
  duk_context* ctx = state->ctx();
  Push(ctx);
  // The id is read from the object itself, before PushDefinitionTarget may put a different object
  // on the stack. An id of 0 means there is no record.
  const uint64_t id = ObjectRecords::IdOf(ctx, -1);
  duk_pop(ctx);
  ObjectRecord* record = id ? state->records().FindById(id) : nullptr;
  if (!record || !record->accessor) {
    Log("CefV8Value::SetValue with access control on an object without accessor");
    return false;
  }
  PushDefinitionTarget(state);
  PushText(ctx, key);
  // The getter is given the record's id and not its address, so it does not depend on the pointer
  // found above.
  NativeBindings::PushAccessorGetter(state, id, key);
  // A read-only accessor property is one without a setter. Undefined still fills the place,
  // because the task expects four values: target, key, getter and setter.
  if (attribute & V8_PROPERTY_ATTRIBUTE_READONLY) {
    duk_push_undefined(ctx);
  } else {
    NativeBindings::PushAccessorSetter(state, id, key);
  }
  // Read-only was already expressed by the missing setter, so the writable bits are left out.
  duk_uint_t flags = DefineFlags(attribute, false);
  if (!state->SafeCall(&duk_tasks::DefineAccessor, &flags, 4)) {
    TakeException(state);
    return false;
  }
  duk_pop(ctx);
  return true;
}

bool V8ValueImpl::GetKeys(std::vector<CefString>& keys) {
  // Emptied before the first check, so a call that fails hands back no keys from an earlier one.
  keys.clear();
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::GetKeys");
  if (!scope) return false;
  duk_context* ctx = state->ctx();
  Push(ctx);
  if (!state->SafeCall(&duk_tasks::OwnKeys, nullptr, 1)) {
    TakeException(state);
    return false;
  }
  // The task left an array of keys on top; each one is copied out and popped before the next is
  // read, so the array is at index -1 again in every round.
  const duk_size_t count = duk_get_length(ctx, -1);
  for (duk_size_t i = 0; i < count; ++i) {
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
    keys.push_back(ReadText(ctx, -1));
    duk_pop(ctx);
  }
  duk_pop(ctx);
  return true;
}

bool V8ValueImpl::SetUserData(CefRefPtr<CefBaseRefCounted> user_data) {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::SetUserData");
  if (!scope) return false;
  // User data lives in the record, so an object without one has nowhere to keep it.
  ObjectRecord* record = Record(state);
  if (!record) {
    Log("CefV8Value::SetUserData on an object not made through the script API");
    return false;
  }
  record->user_data = user_data;
  return true;
}

CefRefPtr<CefBaseRefCounted> V8ValueImpl::GetUserData() {
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::GetUserData");
  if (!scope) return nullptr;
  ObjectRecord* record = Record(state);
  return record ? record->user_data : nullptr;
}

// Returns 0 for anything that is not an array, so 0 alone does not prove an empty array.
int V8ValueImpl::GetArrayLength() {
  if (!IsArray()) return 0;
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::GetArrayLength");
  if (!scope) return 0;
  Push(state->ctx());
  const duk_size_t length = duk_get_length(state->ctx(), -1);
  duk_pop(state->ctx());
  // A script array can be longer than an int can tell: a length of 3000000000 is reported as
  // 2147483647.
  return length > static_cast<duk_size_t>(std::numeric_limits<int>::max())
             ? std::numeric_limits<int>::max()
             : static_cast<int>(length);
}

CefRefPtr<CefV8ArrayBufferReleaseCallback> V8ValueImpl::GetArrayBufferReleaseCallback() {
  if (!IsArrayBuffer()) return nullptr;
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::GetArrayBufferReleaseCallback");
  if (!scope) return nullptr;
  ObjectRecord* record = Record(state);
  return record ? record->release_callback : nullptr;
}

// Cuts script off from the native memory, then gives the memory back. False when the value is not
// an ArrayBuffer, has no record, or its buffer was already released.
bool V8ValueImpl::NeuterArrayBuffer() {
  if (!IsArrayBuffer()) return false;
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::NeuterArrayBuffer");
  if (!scope) return false;
  ObjectRecord* record = Record(state);
  if (!record || record->buffer_released) return false;
  Push(state->ctx());
  // Must come before ReleaseBuffer: in the other order script's buffer would still point at memory
  // that its owner may have freed.
  NativeBindings::DetachArrayBuffer(state->ctx(), -1);
  duk_pop(state->ctx());
  ObjectRecords::ReleaseBuffer(record);
  return true;
}

CefString V8ValueImpl::GetFunctionName() {
  if (!IsFunction()) return CefString();
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::GetFunctionName");
  if (!scope) return CefString();
  ObjectRecord* record = Record(state);
  // A function made from a native handler answers with the name kept in its record, whatever
  // script has done to its name property.
  if (record && record->handler) return record->function_name;
  Push(state->ctx());
  duk_push_string(state->ctx(), "name");
  CefString name;
  // Reading the property can run a getter. If it throws, the name stays empty and the exception is
  // dropped without touching last_exception_; the pop below removes either outcome.
  if (state->SafeCall(&duk_tasks::GetProp, nullptr, 2)) name = ReadText(state->ctx(), -1);
  duk_pop(state->ctx());
  return name;
}

CefRefPtr<CefV8Handler> V8ValueImpl::GetFunctionHandler() {
  if (!IsFunction()) return nullptr;
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::GetFunctionHandler");
  if (!scope) return nullptr;
  ObjectRecord* record = Record(state);
  return record ? record->handler : nullptr;
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) {
  // A null context means the function's own world.
  return ExecuteFunctionWithContext(nullptr, object, arguments);
}

// Calls the function with `object` as its this value, or undefined when it is null. Null means
// that the call was refused or that it threw; only a throw sets last_exception_, and a refusal
// leaves an earlier exception in place.
CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                              CefRefPtr<CefV8Value> object,
                                                              const CefV8ValueList& arguments) {
  if (!IsFunction()) {
    Log("CefV8Value::ExecuteFunction on a value that is not a function");
    return nullptr;
  }
  ScriptWorldState* state = ObjectWorld();
  ApiScope scope(state, "CefV8Value::ExecuteFunction");
  if (!scope) return nullptr;
  // A function can run only in the world that owns it, so any other context is refused instead of
  // being switched to.
  if (context && context.get() != static_cast<CefV8Context*>(state->context().get())) {
    Log("CefV8Value::ExecuteFunctionWithContext with a context of another world");
    return nullptr;
  }
  duk_context* ctx = state->ctx();
  // Remembered so that a refused operand can drop everything pushed so far, however many arguments
  // came before it.
  const duk_idx_t base = duk_get_top(ctx);
  Push(ctx);
  if (object) {
    if (!state->PushValue(object.get(), "CefV8Value::ExecuteFunction")) {
      duk_set_top(ctx, base);
      return nullptr;
    }
  } else {
    duk_push_undefined(ctx);
  }
  for (const CefRefPtr<CefV8Value>& argument : arguments) {
    // One bad argument cancels the whole call before any script has run.
    if (!state->PushValue(argument.get(), "CefV8Value::ExecuteFunction")) {
      duk_set_top(ctx, base);
      return nullptr;
    }
  }
  last_exception_ = nullptr;
  // The two extra values are the function and its this value: with three arguments the task takes
  // five.
  if (!state->SafeCall(&duk_tasks::CallMethod, nullptr,
                       static_cast<duk_idx_t>(arguments.size() + 2))) {
    TakeException(state);
    return nullptr;
  }
  // A function that returns nothing gives an undefined value here, not null.
  CefRefPtr<CefV8Value> result = state->MakeValue(-1);
  duk_pop(ctx);
  return result;
}

}  // namespace cef_framework
