/*
 * Makes script values, functions and stack traces for the context on top of ContextStack and
 * passes them out as raw pointers. Plain values (undefined, null, booleans, numbers, strings) are
 * made even when there is no current state. Dates, objects, arrays, buffers and functions need
 * one: they enter it through a Scope, build a JSCValue and wrap it in a JscV8Value, or return
 * null. Extensions go to the registry and need no context.
 */
#include "script/V8Factory.h"

#include <memory>
#include <sstream>

#include "framework/FrameworkLog.h"
#include "script/ContextStack.h"
#include "script/ContextState.h"
#include "script/ExtensionRegistry.h"
#include "script/JscText.h"
#include "script/JscV8Context.h"
#include "script/JscV8Exception.h"
#include "script/JscV8Value.h"
#include "script/NativeBindings.h"

namespace cef_webkit {

namespace {

typedef ContextState::Scope Scope;
typedef JscV8Value::Kind Kind;
typedef JscV8Value::NumberType NumberType;

// Null when the context stack is empty. The makers of plain values pass that null on as it is.
std::shared_ptr<ContextState> CurrentState() {
  JscV8Context* top = ContextStack::Top();
  return top ? top->LiveState() : nullptr;
}

// The parameter's own reference ends with the call, so the added one is what the caller receives.
// Null passes through.
template <typename T>
T* HandOver(CefRefPtr<T> object) {
  if (object) object->AddRef();
  return object.get();
}

CefV8Value* HandOverValue(CefRefPtr<JscV8Value> value) {
  // Names the base class so that the pointer has the type the entry table expects. The temporary
  // CefRefPtr made here drops its reference again, leaving one extra.
  return HandOver<CefV8Value>(value.get());
}

void Log(const std::string& text) {
  cef_framework::FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__, text);
}

// The state of the current context for a call that needs one.
std::shared_ptr<ContextState> StateFor(const char* call) {
  std::shared_ptr<ContextState> state = CurrentState();
  // Only logs. The callers go on to build a Scope from the null state and return when that Scope
  // tests false, so Scope has to accept null.
  if (!state) Log(std::string(call) + " needs a current script context");
  return state;
}

// Takes over `made` (a new reference) as a value of `state`.
CefV8Value* TakeObject(const std::shared_ptr<ContextState>& state, JSCValue* made,
                       uint64_t record_id) {
  // A null `made` means the engine or the bindings made nothing. Dates and arrays pass 0 as the
  // record id; objects and functions pass the id that NativeBindings filled in.
  if (!made) return nullptr;
  return HandOverValue(JscV8Value::MakeObject(state, made, record_id));
}

// Script frames in the engine's stack text ("name@url:line:column"), the
// helpers' own and native code left out.
int CountFrames(const std::string& stack, int frame_limit) {
  std::istringstream in(stack);
  std::string line;
  int frames = 0;
  // A limit of zero or less counts every frame. Skipped lines do not use up the limit: one helper
  // frame followed by three page frames gives 2 for a limit of 2, and 3 for a limit of 0.
  while (std::getline(in, line) && (frame_limit <= 0 || frames < frame_limit)) {
    // The stack text is produced inside the frames() helper, so the helper's own frame is in it
    // and must not count.
    if (line.empty() || line.find(ScriptHelpers::kSourceUri) != std::string::npos ||
        line.find("[native code]") != std::string::npos) {
      continue;
    }
    ++frames;
  }
  return frames;
}

}  // namespace

CefV8Context* V8Factory::GetCurrentContext() {
  return HandOver<CefV8Context>(ContextStack::Top());
}

// There is one context stack, so the entered context is the same as the current one.
CefV8Context* V8Factory::GetEnteredContext() { return GetCurrentContext(); }

bool V8Factory::InContext() { return ContextStack::Top() != nullptr; }

CefV8Value* V8Factory::CreateUndefined() {
  return HandOverValue(JscV8Value::MakePlain(CurrentState(), Kind::kUndefined));
}

CefV8Value* V8Factory::CreateNull() {
  return HandOverValue(JscV8Value::MakePlain(CurrentState(), Kind::kNull));
}

CefV8Value* V8Factory::CreateBool(bool value) {
  return HandOverValue(JscV8Value::MakeBool(CurrentState(), value));
}

CefV8Value* V8Factory::CreateInt(int32 value) {
  // Script has a single number type, so the tag records how the value was made: 5 from CreateInt
  // and 5 from CreateUInt differ only in it.
  return HandOverValue(JscV8Value::MakeNumber(CurrentState(), value, NumberType::kInt));
}

CefV8Value* V8Factory::CreateUInt(uint32 value) {
  return HandOverValue(JscV8Value::MakeNumber(CurrentState(), value, NumberType::kUInt));
}

CefV8Value* V8Factory::CreateDouble(double value) {
  return HandOverValue(JscV8Value::MakeNumber(CurrentState(), value, NumberType::kDouble));
}

CefV8Value* V8Factory::CreateString(const CefString& value) {
  return HandOverValue(JscV8Value::MakeString(CurrentState(), value));
}

CefV8Value* V8Factory::CreateDate(const CefTime& date) {
  std::shared_ptr<ContextState> state = StateFor("CefV8Value::CreateDate");
  Scope scope(state.get(), "CefV8Value::CreateDate");
  if (!scope) return nullptr;
  JSCValue* ms = jsc_value_new_number(state->js(), static_cast<double>(date.GetMilliseconds()));
  // Works like `new Date(ms)` with the constructor captured in the helpers, so a page that
  // replaced Date has no effect here.
  JSCValue* made = jsc_value_constructor_callv(state->helpers().date(), 1, &ms);
  g_object_unref(ms);
  // Takes the exception off the context so that it does not surface in a later call, and drops any
  // value that came with it.
  if (state->TakeException()) {
    if (made) g_object_unref(made);
    return nullptr;
  }
  return TakeObject(state, made, 0);
}

CefV8Value* V8Factory::CreateObject(CefV8Accessor* accessor, CefV8Interceptor* interceptor) {
  std::shared_ptr<ContextState> state = StateFor("CefV8Value::CreateObject");
  Scope scope(state.get(), "CefV8Value::CreateObject");
  if (!scope) return nullptr;
  uint64_t id = 0;
  JSCValue* made = NativeBindings::MakeObject(state, accessor, interceptor, &id);
  return TakeObject(state, made, id);
}

CefV8Value* V8Factory::CreateArray(int length) {
  std::shared_ptr<ContextState> state = StateFor("CefV8Value::CreateArray");
  Scope scope(state.get(), "CefV8Value::CreateArray");
  if (!scope) return nullptr;
  JSCValue* made = jsc_value_new_array(state->js(), G_TYPE_NONE);
  // Only the length is set, no elements are made: 3 gives an array of length 3 with three holes.
  // Zero or a negative length gives an empty array.
  if (made && length > 0) {
    JSCValue* count = jsc_value_new_number(state->js(), length);
    jsc_value_object_set_property(made, "length", count);
    g_object_unref(count);
  }
  // A failure to set the length is dropped here, not reported; the array is returned all the same.
  state->TakeException();
  return TakeObject(state, made, 0);
}

CefV8Value* V8Factory::CreateArrayBuffer(void* buffer, size_t length,
                                         CefV8ArrayBufferReleaseCallback* release_callback) {
  // Null memory is accepted only with length 0. This return and the one for a missing context come
  // before release_callback is used, so the memory is still the caller's to free.
  if (!buffer && length > 0) {
    Log("CefV8Value::CreateArrayBuffer without memory");
    return nullptr;
  }
  std::shared_ptr<ContextState> state = StateFor("CefV8Value::CreateArrayBuffer");
  Scope scope(state.get(), "CefV8Value::CreateArrayBuffer");
  if (!scope) return nullptr;
  uint64_t id = 0;
  JSCValue* made = NativeBindings::MakeArrayBuffer(state, buffer, length, release_callback, &id);
  // Tested here because the value is marked before it is handed over, and that needs an object.
  if (!made) return nullptr;
  CefRefPtr<JscV8Value> value = JscV8Value::MakeObject(state, made, id);
  value->MarkUnexposedBuffer();
  return HandOverValue(value);
}

CefV8Value* V8Factory::CreateFunction(const CefString& name, CefV8Handler* handler) {
  if (!handler) {
    Log("CefV8Value::CreateFunction without handler");
    return nullptr;
  }
  std::shared_ptr<ContextState> state = StateFor("CefV8Value::CreateFunction");
  Scope scope(state.get(), "CefV8Value::CreateFunction");
  if (!scope) return nullptr;
  uint64_t id = 0;
  JSCValue* made = NativeBindings::MakeFunction(state, name, handler, &id);
  return TakeObject(state, made, id);
}

CefV8StackTrace* V8Factory::GetCurrentStackTrace(int frame_limit) {
  // Uses CurrentState and not StateFor, so a call without a context adds no "needs a current
  // script context" line.
  std::shared_ptr<ContextState> state = CurrentState();
  Scope scope(state.get(), "CefV8StackTrace::GetCurrent");
  if (!scope) return nullptr;
  CefRefPtr<JscV8Exception> exception;
  JSCValue* stack = state->Call(state->helpers().frames(), {}, &exception);
  // When the helper call fails the caller gets a trace with 0 frames, not null.
  const int frames = stack ? CountFrames(ReadUtf8(stack), frame_limit) : 0;
  if (stack) g_object_unref(stack);
  return HandOver<CefV8StackTrace>(new JscV8StackTrace(frames));
}

bool V8Factory::RegisterExtension(const CefString& extension_name,
                                  const CefString& javascript_code, CefV8Handler* handler) {
  return ExtensionRegistry::Get().Register(extension_name.ToString(), javascript_code.ToString(),
                                           handler);
}

}  // namespace cef_webkit
