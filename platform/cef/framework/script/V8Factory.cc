/*
 * Makes script values, contexts and stack traces for the world of the innermost entered context,
 * and returns them as raw pointers that carry one reference for the caller. Plain values are built
 * without touching the heap, so they also work when no context is entered. Dates, objects, arrays,
 * buffers and functions need the heap: these calls enter an ApiScope, push the new script value
 * and let TakeTop wrap and pop it. Without a usable context they log and return null.
 */
#include "framework/script/V8Factory.h"

#include <memory>

#include "framework/FrameworkLog.h"
#include "framework/script/ContextStack.h"
#include "framework/script/ExtensionRegistry.h"
#include "framework/script/NativeBindings.h"
#include "framework/script/ScriptWorldState.h"
#include "framework/script/V8ContextImpl.h"
#include "framework/script/V8ExceptionImpl.h"
#include "framework/script/V8ValueImpl.h"

namespace cef_framework {

namespace {

typedef ScriptWorldState::ApiScope ApiScope;

// Null when no context is entered or when the world of the innermost one is disposed. An outer
// context is not tried in its place.
std::shared_ptr<ScriptWorldState> CurrentState() {
  V8ContextImpl* top = ContextStack::Top();
  return top ? top->LiveState() : nullptr;
}

// Adds the reference that the caller takes over. Without it the object could be freed when the
// parameter's own reference goes at the end of the call. Null passes through unchanged.
template <typename T>
T* HandOver(CefRefPtr<T> object) {
  if (object) object->AddRef();
  return object.get();
}

// Goes through the interface type, so the pointer handed out is the CefV8Value one.
CefV8Value* HandOverValue(CefRefPtr<V8ValueImpl> value) {
  return HandOver<CefV8Value>(value.get());
}

void LogNoContext(const char* call) {
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                      std::string(call) + " needs a current script context");
}

// Pops the value just pushed into an API value.
CefV8Value* TakeTop(ScriptWorldState* state) {
  CefRefPtr<V8ValueImpl> value = state->MakeValue(-1);
  duk_pop(state->ctx());
  return HandOverValue(value);
}

}  // namespace

CefV8Context* V8Factory::GetCurrentContext() {
  V8ContextImpl* top = ContextStack::Top();
  return HandOver<CefV8Context>(top);
}

// Entered and current context are the same thing here: both are the top of ContextStack.
CefV8Context* V8Factory::GetEnteredContext() { return GetCurrentContext(); }

bool V8Factory::InContext() { return ContextStack::Top() != nullptr; }

// With no current world the state is null, and V8ValueImpl::IsValid then holds for as long as the
// value exists. The same goes for the other plain values below.
CefV8Value* V8Factory::CreateUndefined() {
  return HandOverValue(V8ValueImpl::MakeUndefined(CurrentState()));
}

CefV8Value* V8Factory::CreateNull() { return HandOverValue(V8ValueImpl::MakeNull(CurrentState())); }

CefV8Value* V8Factory::CreateBool(bool value) {
  return HandOverValue(V8ValueImpl::MakeBool(CurrentState(), value));
}

// The number is stored as a double, which holds any 32-bit integer exactly; the type kept beside
// it is what lets IsInt and IsUInt answer true.
CefV8Value* V8Factory::CreateInt(int32 value) {
  return HandOverValue(
      V8ValueImpl::MakeNumber(CurrentState(), value, V8ValueImpl::NumberType::kInt));
}

CefV8Value* V8Factory::CreateUInt(uint32 value) {
  return HandOverValue(
      V8ValueImpl::MakeNumber(CurrentState(), value, V8ValueImpl::NumberType::kUInt));
}

CefV8Value* V8Factory::CreateDouble(double value) {
  return HandOverValue(
      V8ValueImpl::MakeNumber(CurrentState(), value, V8ValueImpl::NumberType::kDouble));
}

CefV8Value* V8Factory::CreateString(const CefString& value) {
  return HandOverValue(V8ValueImpl::MakeString(CurrentState(), value));
}

CefV8Value* V8Factory::CreateDate(const CefTime& date) {
  std::shared_ptr<ScriptWorldState> state = CurrentState();
  // Declared after the strong reference, so the scope ends first, while the state object still
  // exists. The calls below rely on the same order.
  ApiScope scope(state.get(), "CefV8Value::CreateDate");
  if (!scope) {
    LogNoContext("CefV8Value::CreateDate");
    return nullptr;
  }
  // PushDate leaves nothing on the stack when it fails, so there is nothing to pop.
  if (!state->PushDate(static_cast<double>(date.GetMilliseconds()))) return nullptr;
  return TakeTop(state.get());
}

CefV8Value* V8Factory::CreateObject(CefV8Accessor* accessor, CefV8Interceptor* interceptor) {
  std::shared_ptr<ScriptWorldState> state = CurrentState();
  ApiScope scope(state.get(), "CefV8Value::CreateObject");
  if (!scope) {
    LogNoContext("CefV8Value::CreateObject");
    return nullptr;
  }
  NativeBindings::PushObject(state.get(), accessor, interceptor);
  return TakeTop(state.get());
}

CefV8Value* V8Factory::CreateArray(int length) {
  std::shared_ptr<ScriptWorldState> state = CurrentState();
  ApiScope scope(state.get(), "CefV8Value::CreateArray");
  if (!scope) {
    LogNoContext("CefV8Value::CreateArray");
    return nullptr;
  }
  duk_context* ctx = state->ctx();
  duk_push_array(ctx);
  // Setting the length adds no elements: for 3 the array reports length 3 and has no index 0, 1 or
  // 2. Zero or a negative length gives an empty array.
  if (length > 0) {
    duk_push_uint(ctx, static_cast<duk_uint_t>(length));
    duk_put_prop_string(ctx, -2, "length");
  }
  return TakeTop(state.get());
}

CefV8Value* V8Factory::CreateArrayBuffer(void* buffer, size_t length,
                                         CefV8ArrayBufferReleaseCallback* release_callback) {
  // Null memory is accepted only together with length 0.
  if (!buffer && length > 0) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "CefV8Value::CreateArrayBuffer without memory");
    return nullptr;
  }
  std::shared_ptr<ScriptWorldState> state = CurrentState();
  ApiScope scope(state.get(), "CefV8Value::CreateArrayBuffer");
  if (!scope) {
    LogNoContext("CefV8Value::CreateArrayBuffer");
    return nullptr;
  }
  NativeBindings::PushArrayBuffer(state.get(), buffer, length, release_callback);
  return TakeTop(state.get());
}

CefV8Value* V8Factory::CreateFunction(const CefString& name, CefV8Handler* handler) {
  if (!handler) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "CefV8Value::CreateFunction without handler");
    return nullptr;
  }
  std::shared_ptr<ScriptWorldState> state = CurrentState();
  ApiScope scope(state.get(), "CefV8Value::CreateFunction");
  if (!scope) {
    LogNoContext("CefV8Value::CreateFunction");
    return nullptr;
  }
  NativeBindings::PushFunction(state.get(), name, handler);
  return TakeTop(state.get());
}

CefV8StackTrace* V8Factory::GetCurrentStackTrace(int frame_limit) {
  std::shared_ptr<ScriptWorldState> state = CurrentState();
  ApiScope scope(state.get(), "CefV8StackTrace::GetCurrent");
  if (!scope) return nullptr;
  duk_context* ctx = state->ctx();
  int frames = 0;
  // Level -1 is the innermost call, -2 its caller and so on; a level past the end pushes
  // undefined, which ends the loop. With a limit of 2 and five calls running, levels -1 and -2 are
  // counted and the result is 2. A limit of 0 or less counts them all.
  for (duk_int_t level = -1; frame_limit <= 0 || frames < frame_limit; --level) {
    duk_inspect_callstack_entry(ctx, level);
    const bool exists = !duk_is_undefined(ctx, -1);
    duk_pop(ctx);
    if (!exists) break;
    ++frames;
  }
  return HandOver<CefV8StackTrace>(new V8StackTraceImpl(frames));
}

// Needs no current context: the name, code and handler go to the registry and no heap is used
// here.
bool V8Factory::RegisterExtension(const CefString& extension_name,
                                  const CefString& javascript_code, CefV8Handler* handler) {
  return ExtensionRegistry::Get().Register(extension_name.ToString(), javascript_code.ToString(),
                                           handler);
}

}  // namespace cef_framework
