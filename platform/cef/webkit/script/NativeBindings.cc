/*
 * Ties script functions, objects and array buffers to native records, and routes the engine's
 * calls on them back to client handlers. A maker first adds a record to the context's table, then
 * gives the record's id to the engine as user data, so no native pointer is held by script. When
 * script calls in, the id leads to the owning context and from there to the record; both lookups
 * may come back empty once the context or the object has gone. The client's answer returns as a
 * script value or a thrown exception. When the engine collects the object, the same id reaches the
 * finalizer, which drops the record.
 */
#include "script/NativeBindings.h"

#include <limits>
#include <string>
#include <utility>

#include "framework/FrameworkLog.h"
#include "script/ContextState.h"
#include "script/JscText.h"
#include "script/JscV8Exception.h"
#include "script/JscV8Value.h"

namespace cef_webkit {

namespace {

// Record ids travel as the engine's user data: no allocation the engine
// would have to free.
gpointer AsPointer(uint64_t id) { return reinterpret_cast<gpointer>(static_cast<uintptr_t>(id)); }
// Inverse of AsPointer. Ids start at 1, so a null pointer stands for no record.
uint64_t AsId(gpointer pointer) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Canonical array indexes ("0", "17", not "017") up to INT_MAX.
bool ParseIndex(const std::string& name, int* index) {
  // INT_MAX, 2147483647, has ten digits, so longer names cannot fit. "0" itself passes; "017" does
  // not and stays a named key.
  if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return false;
  long long value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
    // Ten digits give at most 9999999999, which long long holds, so the range can be checked once
    // after the loop. "2147483648" is read in full and then refused, and "-1" already fails at its
    // sign; both are then treated as names.
    value = value * 10 + (c - '0');
  }
  if (value > std::numeric_limits<int>::max()) return false;
  *index = static_cast<int>(value);
  return true;
}

// The engine names symbol keys "Symbol.x" to class callbacks; they are
// never the interceptor's.
bool IsSymbolName(const char* name) { return std::string(name).compare(0, 7, "Symbol.") == 0; }

// A value for the handler's result, or undefined when there is none or it
// cannot be used here.
JSCValue* ResultFor(ContextState* state, bool handled, CefRefPtr<CefV8Value> value,
                    const char* call) {
  // A value set by a handler that returned false is ignored.
  JSCValue* result = handled && value ? state->ToJsc(value.get(), call) : nullptr;
  return result ? result : jsc_value_new_undefined(state->js());
}

void Throw(ContextState* state, const CefString& message) {
  // This only raises the exception in the context; control comes back, so the caller still has to
  // return something to the engine. The message is taken as plain text, not as a format, so a '%'
  // in it does no harm.
  jsc_context_throw(state->js(), message.ToString().c_str());
}

CefRefPtr<CefV8Value> ArgumentAt(ContextState* state, GPtrArray* arguments, guint index) {
  // g_ptr_array_index does not check bounds, so a call with too few arguments has to be caught
  // here.
  if (!arguments || index >= arguments->len) return state->MakeValue(nullptr);
  return state->MakeValue(static_cast<JSCValue*>(g_ptr_array_index(arguments, index)));
}

}  // namespace

// Only the intercepted class gets the vtable, so plain objects do not pass through InterceptGet
// and InterceptSet. Both classes share one finalizer, because the instance pointer is a record id
// in either case.
void NativeBindings::RegisterClasses(JSCContext* js, JSCClass** plain, JSCClass** intercepted) {
  // Named as plain objects, so the page sees "[object Object]".
  static JSCClassVTable vtable = {&NativeBindings::InterceptGet, &NativeBindings::InterceptSet,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  *plain = jsc_context_register_class(js, "Object", nullptr, nullptr, &NativeBindings::OnCollected);
  *intercepted =
      jsc_context_register_class(js, "Object", nullptr, &vtable, &NativeBindings::OnCollected);
}

// May run after the context was released or the record erased; Collected then finds nothing and
// returns.
void NativeBindings::OnCollected(gpointer id) { NativeRecords::Collected(AsId(id)); }

// The raw function carries the id as user data, and the `native` helper wraps it into the function
// that script sees. The wrapper puts its own `this` in front of the arguments, which is why the
// Call methods count from there. Returns a new reference, or null when the helper fails.
JSCValue* NativeBindings::MakeNative(const std::shared_ptr<ContextState>& state, uint64_t id,
                                     const CefString& name) {
  JSCContext* js = state->js();
  JSCValue* raw = jsc_value_new_function_variadic(
      js, nullptr, G_CALLBACK(&NativeBindings::Trampoline), AsPointer(id),
      &NativeBindings::OnCollected, JSC_TYPE_VALUE);
  JSCValue* text = NewString(js, name);
  // A double holds whole numbers exactly up to 2^53, so the id survives the trip through script.
  JSCValue* number = jsc_value_new_number(js, static_cast<double>(id));
  CefRefPtr<JscV8Exception> exception;
  JSCValue* function = state->Call(state->helpers().native(), {raw, text, number}, &exception);
  g_object_unref(number);
  g_object_unref(text);
  g_object_unref(raw);
  return function;
}

JSCValue* NativeBindings::MakeFunction(const std::shared_ptr<ContextState>& state,
                                       const CefString& name, CefRefPtr<CefV8Handler> handler,
                                       uint64_t* id) {
  NativeRecord record;
  record.type = NativeRecord::Type::kFunction;
  record.handler = handler;
  record.name = name;
  *id = state->records().Add(state, std::move(record));
  return MakeNative(state, *id, name);
}

JSCValue* NativeBindings::MakeObject(const std::shared_ptr<ContextState>& state,
                                     CefRefPtr<CefV8Accessor> accessor,
                                     CefRefPtr<CefV8Interceptor> interceptor, uint64_t* id) {
  NativeRecord record;
  record.type = NativeRecord::Type::kObject;
  record.accessor = accessor;
  record.interceptor = interceptor;
  *id = state->records().Add(state, std::move(record));
  // The record has to exist before the object, since its id becomes the instance pointer that
  // InterceptGet, InterceptSet and OnCollected receive.
  JSCValue* object =
      jsc_value_new_object(state->js(), AsPointer(*id),
                           interceptor ? state->intercepted_class() : state->object_class());
  // The local record was moved into the table, so the stored one is looked up again. The reference
  // to the object is weak: a strong one would keep it from being collected, and its record would
  // stay until the context goes. Interceptor calls need it because the engine passes them just the
  // instance pointer.
  NativeRecord* made = state->records().Find(*id);
  if (interceptor && made) made->self = jsc_weak_value_new(object);
  JSCValue* number = jsc_value_new_number(state->js(), static_cast<double>(*id));
  CefRefPtr<JscV8Exception> exception;
  // A failed mark does not fail the making: its exception is dropped, and the caller still gets
  // the object and its id.
  JSCValue* marked = state->Call(state->helpers().mark(), {object, number}, &exception);
  if (marked) g_object_unref(marked);
  g_object_unref(number);
  return object;
}

JSCValue* NativeBindings::MakeArrayBuffer(
    const std::shared_ptr<ContextState>& state, void* buffer, size_t length,
    CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback, uint64_t* id) {
  NativeRecord record;
  record.type = NativeRecord::Type::kArrayBuffer;
  record.release_callback = release_callback;
  record.buffer = buffer;
  *id = state->records().Add(state, std::move(record));
  // The engine uses the caller's memory in place, without a copy. It must stay valid until the
  // release callback runs, either from the finalizer or when the buffer is detached.
  JSCValue* made = jsc_value_new_array_buffer(state->js(), buffer, length,
                                              &NativeBindings::OnCollected, AsPointer(*id));
  if (!made) return nullptr;
  NativeRecord* stored = state->records().Find(*id);
  // DetachBuffer finds the buffer through this weak reference when the context is released while
  // script still holds it.
  if (stored) stored->self = jsc_weak_value_new(made);
  JSCValue* number = jsc_value_new_number(state->js(), static_cast<double>(*id));
  CefRefPtr<JscV8Exception> exception;
  JSCValue* marked = state->Call(state->helpers().mark(), {made, number}, &exception);
  if (marked) g_object_unref(marked);
  g_object_unref(number);
  return made;
}

// Getter and setter get a record each, holding the key and the owner's id rather than the
// accessor. With owner 5, a writable "x" might add records 6 and 7, both pointing to 5. The
// accessor is looked up through the owner at each call, so once record 5 is gone, reads give
// undefined and writes do nothing.
bool NativeBindings::DefineAccessor(const std::shared_ptr<ContextState>& state, JSCValue* object,
                                    uint64_t owner, const CefString& key, bool read_only,
                                    bool enumerable, bool configurable,
                                    CefRefPtr<JscV8Exception>* exception) {
  JSCContext* js = state->js();
  NativeRecord getter;
  getter.type = NativeRecord::Type::kGetter;
  getter.owner = owner;
  getter.name = key;
  JSCValue* get = MakeNative(state, state->records().Add(state, std::move(getter)), key);
  JSCValue* set = nullptr;
  if (!read_only) {
    NativeRecord setter;
    setter.type = NativeRecord::Type::kSetter;
    setter.owner = owner;
    setter.name = key;
    set = MakeNative(state, state->records().Add(state, std::move(setter)), key);
  }
  // A missing setter is a failure only for a writable property. `exception` is left untouched on
  // this path, as MakeNative keeps its own.
  if (!get || (!read_only && !set)) {
    if (get) g_object_unref(get);
    if (set) g_object_unref(set);
    return false;
  }
  JSCValue* name = NewString(js, key);
  // Takes a second reference when there is a setter, so that the loop below can release every
  // entry alike; the first one is released after it. `object` is the caller's and is not released
  // here.
  JSCValue* no_setter = set ? g_object_ref(set) : jsc_value_new_undefined(js);
  JSCValue* enumerable_value = jsc_value_new_boolean(js, enumerable);
  JSCValue* configurable_value = jsc_value_new_boolean(js, configurable);
  JSCValue* result = state->Call(state->helpers().accessor(),
                                 {object, name, get, no_setter, enumerable_value,
                                  configurable_value},
                                 exception);
  for (JSCValue* value : {name, get, no_setter, enumerable_value, configurable_value}) {
    g_object_unref(value);
  }
  if (set) g_object_unref(set);
  if (!result) return false;
  g_object_unref(result);
  return true;
}

// 0 covers both a failed call and an answer that is not a number; it cannot be mistaken for a
// record, since ids start at 1.
uint64_t NativeBindings::RecordOf(ContextState* state, JSCValue* object) {
  CefRefPtr<JscV8Exception> exception;
  JSCValue* id = state->Call(state->helpers().record_of(), {object}, &exception);
  if (!id) return 0;
  const uint64_t found =
      jsc_value_is_number(id) ? static_cast<uint64_t>(jsc_value_to_double(id)) : 0;
  g_object_unref(id);
  return found;
}

JSCValue* NativeBindings::Trampoline(GPtrArray* arguments, gpointer user_data) {
  const uint64_t id = AsId(user_data);
  // Holding the state for the whole call keeps it alive even if the handler releases the context.
  std::shared_ptr<ContextState> state = NativeRecords::OwnerOf(id);
  if (!state || !state->OnOwnerThread()) {
    // Without a usable state, the undefined has to be made in the context the engine is calling
    // from.
    JSCContext* current = jsc_context_get_current();
    return current ? jsc_value_new_undefined(current) : nullptr;
  }
  ContextState::CallbackScope scope(state);
  NativeRecord* record = state->records().Find(id);
  if (!record) return jsc_value_new_undefined(state->js());
  switch (record->type) {
    case NativeRecord::Type::kFunction:
      return CallHandler(state.get(), id, arguments);
    case NativeRecord::Type::kGetter:
      return CallGetter(state.get(), id, arguments);
    case NativeRecord::Type::kSetter:
      return CallSetter(state.get(), id, arguments);
    // Object and buffer ids are not given to MakeNative, so they do not arrive here.
    default:
      return jsc_value_new_undefined(state->js());
  }
}

// Arguments of every native: the wrapper's this, then the call's own.
JSCValue* NativeBindings::CallHandler(ContextState* state, uint64_t id, GPtrArray* arguments) {
  NativeRecord* record = state->records().Find(id);
  // Handler and name are copied out first: Execute can run script, and a collection during it may
  // erase the record.
  CefRefPtr<CefV8Handler> handler = record->handler;
  const CefString name = record->name;
  if (!handler) return jsc_value_new_undefined(state->js());
  CefRefPtr<CefV8Value> object = ArgumentAt(state, arguments, 0);
  CefV8ValueList list;
  const guint count = arguments ? arguments->len : 0;
  // A script call f(1, 2) arrives as [this, 1, 2]: `object` is element 0 and the list holds the
  // other two.
  for (guint i = 1; i < count; ++i) list.push_back(ArgumentAt(state, arguments, i));
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  const bool handled = handler->Execute(name, object, list, retval, exception);
  // An exception text wins over any return value, even when the handler reported success.
  if (!exception.empty()) {
    Throw(state, exception);
    return jsc_value_new_undefined(state->js());
  }
  return ResultFor(state, handled, retval, "CefV8Handler::Execute");
}

JSCValue* NativeBindings::CallGetter(ContextState* state, uint64_t id, GPtrArray* arguments) {
  NativeRecord* record = state->records().Find(id);
  const CefString key = record->name;
  NativeRecord* owner = state->records().Find(record->owner);
  // The reference taken here keeps the accessor alive through Get, even if the owner's record goes
  // meanwhile.
  CefRefPtr<CefV8Accessor> accessor = owner ? owner->accessor : nullptr;
  if (!accessor) return jsc_value_new_undefined(state->js());
  // Called as get(object) by the property's getter.
  CefRefPtr<CefV8Value> object = ArgumentAt(state, arguments, 1);
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  const bool handled = accessor->Get(key, object, retval, exception);
  if (!exception.empty()) {
    Throw(state, exception);
    return jsc_value_new_undefined(state->js());
  }
  return ResultFor(state, handled, retval, "CefV8Accessor::Get");
}

JSCValue* NativeBindings::CallSetter(ContextState* state, uint64_t id, GPtrArray* arguments) {
  NativeRecord* record = state->records().Find(id);
  const CefString key = record->name;
  NativeRecord* owner = state->records().Find(record->owner);
  CefRefPtr<CefV8Accessor> accessor = owner ? owner->accessor : nullptr;
  if (accessor) {
    // Called as set(object, value) by the property's setter.
    CefRefPtr<CefV8Value> object = ArgumentAt(state, arguments, 1);
    CefRefPtr<CefV8Value> value = ArgumentAt(state, arguments, 2);
    CefString exception;
    // The result of Set is not used, since script discards what a property setter returns; a
    // failure reaches script through the exception text.
    accessor->Set(key, object, value, exception);
    if (!exception.empty()) Throw(state, exception);
  }
  return jsc_value_new_undefined(state->js());
}

JSCValue* NativeBindings::InterceptGet(JSCClass* /*klass*/, JSCContext* /*js*/, gpointer instance,
                                       const char* name) {
  const uint64_t id = AsId(instance);
  std::shared_ptr<ContextState> state = NativeRecords::OwnerOf(id);
  // Null tells the engine that the property was not served here, so its ordinary lookup goes on;
  // undefined would end the lookup with that value.
  if (!state || !state->OnOwnerThread() || !name || IsSymbolName(name)) return nullptr;
  ContextState::CallbackScope scope(state);
  NativeRecord* record = state->records().Find(id);
  CefRefPtr<CefV8Interceptor> interceptor = record ? record->interceptor : nullptr;
  // Also covers a missing record, so `record` may be used below.
  if (!interceptor) return nullptr;
  JSCValue* self = record->self ? jsc_weak_value_get_value(record->self) : nullptr;
  CefRefPtr<CefV8Value> object = state->MakeValue(self);
  if (self) g_object_unref(self);
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  int index = 0;
  const std::string key = name;
  // "17" goes to the index overload, while "017" and "width" go to the named one.
  const bool handled = ParseIndex(key, &index)
                           ? interceptor->Get(index, object, retval, exception)
                           : interceptor->Get(CefString(key), object, retval, exception);
  if (!exception.empty()) {
    Throw(state.get(), exception);
    return jsc_value_new_undefined(state->js());
  }
  // Not handled means null rather than ResultFor's undefined, so that properties stored on the
  // object or its prototypes stay reachable.
  if (!handled) return nullptr;
  return ResultFor(state.get(), true, retval, "CefV8Interceptor::Get");
}

gboolean NativeBindings::InterceptSet(JSCClass* /*klass*/, JSCContext* /*js*/, gpointer instance,
                                      const char* name, JSCValue* value) {
  const uint64_t id = AsId(instance);
  std::shared_ptr<ContextState> state = NativeRecords::OwnerOf(id);
  // FALSE leaves the assignment to the engine, which then stores the property itself; TRUE means
  // it was dealt with here.
  if (!state || !state->OnOwnerThread() || !name || IsSymbolName(name)) return FALSE;
  ContextState::CallbackScope scope(state);
  NativeRecord* record = state->records().Find(id);
  CefRefPtr<CefV8Interceptor> interceptor = record ? record->interceptor : nullptr;
  if (!interceptor) return FALSE;
  JSCValue* self = record->self ? jsc_weak_value_get_value(record->self) : nullptr;
  CefRefPtr<CefV8Value> object = state->MakeValue(self);
  if (self) g_object_unref(self);
  // `value` is borrowed from the engine, so it is not released here, unlike `self`, which came as
  // a new reference.
  CefRefPtr<CefV8Value> assigned = state->MakeValue(value);
  CefString exception;
  int index = 0;
  const std::string key = name;
  const bool handled = ParseIndex(key, &index)
                           ? interceptor->Set(index, object, assigned, exception)
                           : interceptor->Set(CefString(key), object, assigned, exception);
  if (!exception.empty()) {
    Throw(state.get(), exception);
    // Counts as handled, so that an assignment the interceptor refused with an exception is not
    // stored by the engine after all.
    return TRUE;
  }
  return handled ? TRUE : FALSE;
}

}  // namespace cef_webkit
