/*
 * Builds script values backed by C++ and holds the native functions that script reaches through
 * them. PushFunction, PushObject and PushArrayBuffer attach an ObjectRecord to the new object,
 * which carries just the record's number under a hidden key. When script calls in, the native
 * function gets the ScriptWorldState from the heap, follows that number to the record, wraps the
 * values it was given and calls the client interface. A client's answer or error is left on the
 * value stack, and Finish returns or throws it once the C++ locals are gone.
 */
#include "framework/script/NativeBindings.h"

#include <limits>

#include "framework/script/DukTasks.h"
#include "framework/script/DukText.h"
#include "framework/script/ObjectRecords.h"
#include "framework/script/ScriptWorldState.h"
#include "framework/script/V8ValueImpl.h"

namespace cef_framework {

namespace {

// Hidden keys: script cannot name them.
const char kTargetKey[] = "\xFF" "cefTarget";
// The plain buffer under an array buffer object, kept so that DetachArrayBuffer can reach it
// later.
const char kBufferKey[] = "\xFF" "cefBuffer";
// On an accessor function: the id of the record whose accessor it calls, with the property name
// under the next key.
const char kOwnerKey[] = "\xFF" "cefOwner";
const char kPropertyKey[] = "\xFF" "cefProperty";

// What an interceptor trap does once its C++ part is over.
enum class TrapAction { kReturn, kThrow, kFallBack };

// Canonical array indexes ("0", "17", not "017") up to INT_MAX.
bool ParseIndex(const CefString& name, int* index);

// The property key of a trap: a name, or an index (the engine hands numeric
// keys over as numbers). False for symbols.
bool TrapKey(duk_context* ctx, duk_idx_t key, CefString* name, int* index, bool* is_index) {
  // 17.0 becomes index 17 and -0 becomes index 0, while 1.5, -1, NaN and 2147483648 fail the test
  // and go on as names such as "1.5".
  if (duk_is_number(ctx, key)) {
    const double number = duk_get_number(ctx, key);
    if (number >= 0 && number <= std::numeric_limits<int>::max() &&
        static_cast<double>(static_cast<int>(number)) == number) {
      *index = static_cast<int>(number);
      *is_index = true;
      return true;
    }
    // Conversion replaces the stack slot in place, so it works on a copy: the fallback in the
    // traps still needs the original key.
    duk_dup(ctx, key);
    // Numbers convert without running script.
    duk_to_string(ctx, -1);
    *name = ReadText(ctx, -1);
    duk_pop(ctx);
    *is_index = false;
    return true;
  }
  // Duktape counts symbols as strings, hence the second test.
  if (!duk_is_string(ctx, key) || duk_is_symbol(ctx, key)) return false;
  *name = ReadText(ctx, key);
  *is_index = ParseIndex(*name, index);
  return true;
}

// Leaves *index alone when it returns false. At most 10 digits means at most 9999999999, which
// fits a long long, so the range test can wait until after the loop: "2147483647" is an index,
// "2147483648" stays a name.
bool ParseIndex(const CefString& name, int* index) {
  const std::u16string text = name.ToString16();
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == u'0')) return false;
  long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  if (value > std::numeric_limits<int>::max()) return false;
  *index = static_cast<int>(value);
  return true;
}

// 0 stands for a missing or non-numeric property; record ids start at 1, so the two cannot be
// confused.
uint64_t NumberProperty(duk_context* ctx, duk_idx_t index, const char* key) {
  duk_get_prop_string(ctx, index, key);
  const uint64_t value = duk_is_number(ctx, -1) ? static_cast<uint64_t>(duk_get_number(ctx, -1)) : 0;
  duk_pop(ctx);
  return value;
}

// The record of the native function running now, through its hidden owner id.
ObjectRecord* OwnerRecord(duk_context* ctx, ScriptWorldState* state, CefString* property) {
  // The id sits on the function and not on `this`, so a getter inherited by another object still
  // finds the accessor it was made for.
  duk_push_current_function(ctx);
  const uint64_t id = NumberProperty(ctx, -1, kOwnerKey);
  duk_get_prop_string(ctx, -1, kPropertyKey);
  *property = ReadText(ctx, -1);
  // The stack is back as it was, so argument indexes in the caller stay valid.
  duk_pop_2(ctx);
  return state && !state->disposed() && id ? state->records().FindById(id) : nullptr;
}

// The interceptor of the trap running now (`this` is the proxy's handler).
CefRefPtr<CefV8Interceptor> TrapInterceptor(duk_context* ctx, ScriptWorldState* state) {
  if (!state || state->disposed()) return nullptr;
  duk_push_this(ctx);
  // The handler carries a copy of the proxy's record id, put there by PushObject.
  ObjectRecord* record = state->records().Find(ctx, -1);
  duk_pop(ctx);
  return record ? record->interceptor : nullptr;
}

// Pushes `value` when it is usable here, else undefined.
void PushResult(ScriptWorldState* state, bool handled, CefRefPtr<CefV8Value> value,
                const char* call) {
  // A call the client did not handle reads as undefined in script, not as an error. The null test
  // must come before the dereference.
  if (!handled || !value || !state->PushValue(value.get(), call)) {
    duk_push_undefined(state->ctx());
  }
}

}  // namespace

void NativeBindings::PushFunction(ScriptWorldState* state, const CefString& name,
                                  CefRefPtr<CefV8Handler> handler) {
  duk_context* ctx = state->ctx();
  // With DUK_VARARGS the stack top on entry is the real number of arguments, which CallHandler
  // relies on.
  duk_push_c_function(ctx, &NativeBindings::CallHandler, DUK_VARARGS);
  duk_push_string(ctx, "name");
  PushText(ctx, name);
  // Matches the `name` of ordinary functions: read-only and not enumerable, but configurable.
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_CONFIGURABLE |
                            DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                            DUK_DEFPROP_FORCE);
  ObjectRecord record;
  record.handler = handler;
  record.function_name = name;
  state->records().Attach(ctx, -1, -1, std::move(record), state->finalizer());
}

void NativeBindings::PushObject(ScriptWorldState* state, CefRefPtr<CefV8Accessor> accessor,
                                CefRefPtr<CefV8Interceptor> interceptor) {
  duk_context* ctx = state->ctx();
  ObjectRecord record;
  record.accessor = accessor;
  record.interceptor = interceptor;
  // Without an interceptor a plain object will do. The accessor is just stored in the record here;
  // no property is defined until functions from PushAccessorGetter or PushAccessorSetter are
  // installed.
  if (!interceptor) {
    duk_push_object(ctx);
    state->records().Attach(ctx, -1, -1, std::move(record), state->finalizer());
    return;
  }
  duk_push_object(ctx);  // target
  duk_push_object(ctx);  // handler
  // The fixed argument counts let the traps use fixed stack indexes. Operations other than get and
  // set have no trap and act on the target directly.
  duk_push_c_function(ctx, &NativeBindings::InterceptGet, 3);
  duk_put_prop_string(ctx, -2, "get");
  duk_push_c_function(ctx, &NativeBindings::InterceptSet, 4);
  duk_put_prop_string(ctx, -2, "set");
  // duk_push_proxy consumes its two operands, so copies are pushed to keep the target and the
  // handler within reach for the steps below.
  duk_dup(ctx, -2);
  duk_dup(ctx, -2);
  duk_push_proxy(ctx, 0);  // [target handler proxy]
  // Proxies are never finalized: the target carries the finalizer.
  state->records().Attach(ctx, -1, -3, std::move(record), state->finalizer());
  // Gives the handler the same id: inside a trap `this` is the handler, and TrapInterceptor looks
  // the record up from there.
  duk_get_prop_string(ctx, -1, ObjectRecords::kRecordKey);
  duk_put_prop_string(ctx, -3, ObjectRecords::kRecordKey);
  // Duktape takes hidden keys past the traps, so neither this write nor the later read in
  // PushProxyTarget calls the interceptor.
  duk_dup(ctx, -3);
  duk_put_prop_string(ctx, -2, kTargetKey);
  // Drops the handler, then the target, leaving the proxy alone on top.
  duk_remove(ctx, -2);
  duk_remove(ctx, -2);
}

void NativeBindings::PushArrayBuffer(ScriptWorldState* state, void* buffer, size_t length,
                                     CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback) {
  duk_context* ctx = state->ctx();
  duk_push_external_buffer(ctx);
  // The memory is used in place, not copied, so `buffer` must stay valid for `length` bytes until
  // the object is finalized or detached.
  duk_config_buffer(ctx, -1, buffer, length);
  duk_push_buffer_object(ctx, -1, 0, length, DUK_BUFOBJ_ARRAYBUFFER);
  // From [plain object] to [object plain], since the store takes its value from the top.
  duk_swap_top(ctx, -2);
  duk_put_prop_string(ctx, -2, kBufferKey);
  ObjectRecord record;
  record.release_callback = release_callback;
  record.buffer = buffer;
  state->records().Attach(ctx, -1, -1, std::move(record), state->finalizer());
}

void NativeBindings::PushAccessorFunction(ScriptWorldState* state, duk_c_function function,
                                          int nargs, uint64_t record_id, const CefString& key) {
  duk_context* ctx = state->ctx();
  duk_push_c_function(ctx, function, nargs);
  // The id travels as a double, exact up to 2^53. Holding a number and not a pointer means that an
  // accessor function outliving its record finds nothing, and then reads give undefined and writes
  // do nothing.
  duk_push_number(ctx, static_cast<double>(record_id));
  duk_put_prop_string(ctx, -2, kOwnerKey);
  PushText(ctx, key);
  duk_put_prop_string(ctx, -2, kPropertyKey);
}

void NativeBindings::PushAccessorGetter(ScriptWorldState* state, uint64_t record_id,
                                        const CefString& key) {
  PushAccessorFunction(state, &NativeBindings::GetAccessor, 0, record_id, key);
}

void NativeBindings::PushAccessorSetter(ScriptWorldState* state, uint64_t record_id,
                                        const CefString& key) {
  PushAccessorFunction(state, &NativeBindings::SetAccessor, 1, record_id, key);
}

bool NativeBindings::PushProxyTarget(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return false;
  duk_get_prop_string(ctx, index, kTargetKey);
  // On success the target stays on the stack for the caller to pop.
  if (duk_is_object(ctx, -1)) return true;
  duk_pop(ctx);
  return false;
}

void NativeBindings::DetachArrayBuffer(duk_context* ctx, duk_idx_t index) {
  duk_get_prop_string(ctx, index, kBufferKey);
  // The object lives on over a null store of 0 bytes. The release callback is not run here; that
  // is the job of ObjectRecords::ReleaseBuffer.
  if (duk_is_buffer(ctx, -1)) duk_config_buffer(ctx, -1, nullptr, 0);
  duk_pop(ctx);
}

duk_ret_t NativeBindings::Finalize(duk_context* ctx) {
  const uint64_t id = ObjectRecords::IdOf(ctx, 0);
  ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
  // An id whose record has already gone is ignored by Finalize, so a late finalizer does no harm.
  if (state && id) state->records().Finalize(id);
  return 0;
}

duk_ret_t NativeBindings::Finish(duk_context* ctx, bool failed) {
  ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
  // The pending rethrow is pushed above any result or error already there, and duk_throw takes the
  // top value, so it wins over both. duk_throw does not come back, so callers must have closed
  // their C++ scope by now.
  if (state && state->PushPendingRethrow()) return duk_throw(ctx);
  if (failed) return duk_throw(ctx);
  return 1;
}

void NativeBindings::PushError(duk_context* ctx, const CefString& message) {
  PushText(ctx, message);
  // The text is read from the stack string under the new error, which is removed afterwards. The
  // "%s" keeps percent signs in a message from being taken as format codes.
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", duk_get_string(ctx, -1));
  duk_remove(ctx, -2);
}

duk_ret_t NativeBindings::CallHandler(duk_context* ctx) {
  bool failed = false;
  {
    ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
    // Taken before anything is pushed, since each push would raise the count.
    const duk_idx_t count = duk_get_top(ctx);
    duk_push_current_function(ctx);
    ObjectRecord* record =
        state && !state->disposed() ? state->records().Find(ctx, -1) : nullptr;
    duk_pop(ctx);
    // A reference of its own keeps the handler alive even if the record is dropped while the
    // client runs script.
    CefRefPtr<CefV8Handler> handler = record ? record->handler : nullptr;
    if (!handler) {
      duk_push_undefined(ctx);
    } else {
      // Copied for the same reason: `record` is not touched again once client code can run.
      const CefString name = record->function_name;
      duk_push_this(ctx);
      CefRefPtr<CefV8Value> object = state->MakeValue(-1);
      duk_pop(ctx);
      CefV8ValueList arguments;
      arguments.reserve(static_cast<size_t>(count));
      for (duk_idx_t i = 0; i < count; ++i) arguments.push_back(state->MakeValue(i));
      CefRefPtr<CefV8Value> retval;
      CefString exception;
      const bool handled = handler->Execute(name, object, arguments, retval, exception);
      // A non-empty exception text outweighs both the return value and `retval`.
      if (!exception.empty()) {
        PushError(ctx, exception);
        failed = true;
      } else {
        PushResult(state, handled, retval, "CefV8Handler::Execute");
      }
    }
  }
  // The block above has closed, so the references, strings and argument list are destroyed before
  // a possible long jump.
  return Finish(ctx, failed);
}

duk_ret_t NativeBindings::GetAccessor(duk_context* ctx) {
  bool failed = false;
  {
    ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
    CefString property;
    ObjectRecord* record = OwnerRecord(ctx, state, &property);
    CefRefPtr<CefV8Accessor> accessor = record ? record->accessor : nullptr;
    if (!accessor) {
      duk_push_undefined(ctx);
    } else {
      duk_push_this(ctx);
      // The object the property was read on, which may be one that merely inherits the getter.
      CefRefPtr<CefV8Value> object = state->MakeValue(-1);
      duk_pop(ctx);
      CefRefPtr<CefV8Value> retval;
      CefString exception;
      const bool handled = accessor->Get(property, object, retval, exception);
      if (!exception.empty()) {
        PushError(ctx, exception);
        failed = true;
      } else {
        PushResult(state, handled, retval, "CefV8Accessor::Get");
      }
    }
  }
  return Finish(ctx, failed);
}

duk_ret_t NativeBindings::SetAccessor(duk_context* ctx) {
  bool failed = false;
  {
    ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
    CefString property;
    ObjectRecord* record = OwnerRecord(ctx, state, &property);
    CefRefPtr<CefV8Accessor> accessor = record ? record->accessor : nullptr;
    if (accessor) {
      duk_push_this(ctx);
      CefRefPtr<CefV8Value> object = state->MakeValue(-1);
      duk_pop(ctx);
      CefRefPtr<CefV8Value> value = state->MakeValue(0);
      CefString exception;
      // The return value is not used: only exception text makes the assignment throw.
      accessor->Set(property, object, value, exception);
      if (!exception.empty()) {
        PushError(ctx, exception);
        failed = true;
      }
    }
    // Finish returns the top value, so one must be there; after a failure that place belongs to
    // the error.
    if (!failed) duk_push_undefined(ctx);
  }
  return Finish(ctx, failed);
}

duk_ret_t NativeBindings::InterceptGet(duk_context* ctx) {
  // Arguments: target, key, receiver.
  TrapAction action = TrapAction::kFallBack;
  {
    ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
    CefRefPtr<CefV8Interceptor> interceptor = TrapInterceptor(ctx, state);
    CefString name;
    int index = 0;
    bool is_index = false;
    // A symbol key, a missing record or a disposed state leaves `action` at kFallBack, and the
    // target answers.
    if (interceptor && TrapKey(ctx, 1, &name, &index, &is_index)) {
      // The client is shown the receiver, not the bare target that the trap gets as argument 0.
      CefRefPtr<CefV8Value> object = state->MakeValue(2);
      CefRefPtr<CefV8Value> retval;
      CefString exception;
      // Picks the overload by key: obj[3] and obj["3"] both arrive as index 3, obj["03"] as a
      // name.
      const bool handled = is_index
                               ? interceptor->Get(index, object, retval, exception)
                               : interceptor->Get(name, object, retval, exception);
      if (!exception.empty()) {
        PushError(ctx, exception);
        action = TrapAction::kThrow;
      } else if (handled) {
        // Handled without a value still counts as an answer: script gets undefined and the target
        // is not asked.
        PushResult(state, true, retval, "CefV8Interceptor::Get");
        action = TrapAction::kReturn;
      }
    }
  }
  if (action != TrapAction::kFallBack) return Finish(ctx, action == TrapAction::kThrow);
  ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
  // The interceptor may have declined after a nested call left an error pending, so that is thrown
  // before the target is read.
  if (state && state->PushPendingRethrow()) return duk_throw(ctx);
  duk_dup(ctx, 1);
  // Reads from the target, not from the receiver, which would enter this trap again.
  duk_get_prop(ctx, 0);
  return 1;
}

duk_ret_t NativeBindings::InterceptSet(duk_context* ctx) {
  // Arguments: target, key, value, receiver.
  TrapAction action = TrapAction::kFallBack;
  {
    ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
    CefRefPtr<CefV8Interceptor> interceptor = TrapInterceptor(ctx, state);
    CefString name;
    int index = 0;
    bool is_index = false;
    if (interceptor && TrapKey(ctx, 1, &name, &index, &is_index)) {
      CefRefPtr<CefV8Value> object = state->MakeValue(3);
      CefRefPtr<CefV8Value> value = state->MakeValue(2);
      CefString exception;
      const bool handled = is_index
                               ? interceptor->Set(index, object, value, exception)
                               : interceptor->Set(name, object, value, exception);
      if (!exception.empty()) {
        PushError(ctx, exception);
        action = TrapAction::kThrow;
      } else if (handled) {
        // A set trap reports success with true; a false result makes strict code throw a
        // TypeError.
        duk_push_true(ctx);
        action = TrapAction::kReturn;
      }
    }
  }
  if (action != TrapAction::kFallBack) return Finish(ctx, action == TrapAction::kThrow);
  ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
  if (state && state->PushPendingRethrow()) return duk_throw(ctx);
  // An ordinary assignment to the target; a refused one reports false, which
  // only strict code turns into an error.
  duk_dup(ctx, 0);
  duk_dup(ctx, 1);
  duk_dup(ctx, 2);
  // Takes the three copies as object, key and value. The call is protected so that an error in the
  // store comes back as a boolean and does not leave the trap.
  const bool stored = duk_tasks::ProtectedCall(ctx, nullptr, &duk_tasks::PutProp, nullptr, 3);
  duk_pop(ctx);
  duk_push_boolean(ctx, stored);
  return 1;
}

}  // namespace cef_framework
