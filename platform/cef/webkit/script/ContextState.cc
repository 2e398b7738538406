/*
 * Runs script in one JSCContext and turns its results and exceptions into API objects. Calls from
 * the API open a Scope, calls from script a CallbackScope, and both count in api_depth_. Evaluate
 * and Call enter the context, run the script and take its exception off the context. Release makes
 * the state invalid at once, but the helpers and the JSCContext stay until api_depth_ is back at
 * 0. References dropped on other threads are queued and let go on the owner thread.
 */
#include "script/ContextState.h"

#include <sstream>
#include <unordered_map>
#include <utility>

#include "MainRunLoop.h"
#include "framework/FrameworkLog.h"
#include "script/ContextStack.h"
#include "script/ExtensionRegistry.h"
#include "script/JscText.h"
#include "script/JscV8Context.h"
#include "script/JscV8Exception.h"
#include "script/JscV8Value.h"
#include "script/NativeBindings.h"

namespace cef_webkit {

namespace {

// Sources kept for exception source lines.
constexpr size_t kMaxSources = 64;

void Log(cef_log_severity_t severity, const std::string& text) {
  cef_framework::FrameworkLog::Write(severity, __FILE__, __LINE__, text);
}

// The live states by their JSCContext, kept until released. Main thread.
std::unordered_map<JSCContext*, std::shared_ptr<ContextState>>& Contexts() {
  // Allocated once and not deleted, so no state is torn down by static destruction at exit.
  static auto* contexts = new std::unordered_map<JSCContext*, std::shared_ptr<ContextState>>;
  return *contexts;
}

// Takes the new reference before it drops the old one, so storing the exception that the slot
// already holds is harmless. A null `exception` empties the slot.
void SetException(JSCException** slot, JSCException* exception) {
  if (exception) g_object_ref(exception);
  if (*slot) g_object_unref(*slot);
  *slot = exception;
}

}  // namespace

// A refused scope changes no counter, and its destructor then does nothing. An entered one also
// lets go of the references that other threads have queued since the last call.
ContextState::Scope::Scope(ContextState* state, const char* call)
    : state_(state), entered_(state && state->Usable(call)) {
  if (!entered_) return;
  ++state_->api_depth_;
  state_->FlushDropped();
}

ContextState::Scope::~Scope() {
  if (!entered_) return;
  // Only the outermost scope finishes a release. With a Scope inside a CallbackScope the count
  // goes from 2 to 1 here, and the callback finishes it instead.
  if (--state_->api_depth_ == 0 && state_->release_pending_) state_->FinishRelease(false);
}

// Does not ask Usable: script may still call in while a release is pending, and the shared pointer
// keeps the state alive until the callback has ended.
ContextState::CallbackScope::CallbackScope(std::shared_ptr<ContextState> state)
    : state_(std::move(state)) {
  ++state_->api_depth_;
  ++state_->depth_;
  entered_ = ContextStack::Push(state_->context_.get());
}

ContextState::CallbackScope::~CallbackScope() {
  if (entered_) ContextStack::Pop(state_->context_.get());
  --state_->depth_;
  // The slot is emptied before the throw, so the exception goes to one callback only. This must
  // come before the release below is finished: js_ is still set here because this callback is
  // counted in api_depth_, and FinishRelease sets it to null.
  if (state_->pending_rethrow_) {
    JSCException* rethrow = state_->pending_rethrow_;
    state_->pending_rethrow_ = nullptr;
    jsc_context_throw_exception(state_->js_, rethrow);
    g_object_unref(rethrow);
  }
  // True tells FinishRelease that script is still on the native stack below this call, so the
  // JSCContext must outlive the return.
  if (--state_->api_depth_ == 0 && state_->release_pending_) state_->FinishRelease(true);
}

// Builds the state in steps: the constructor takes a reference on `js`, then the JscV8Context is
// made over the shared pointer, and then the helpers and classes are set up. Only a state that got
// through all of it enters the table, where it replaces an earlier entry for the same `js`.
std::shared_ptr<ContextState> ContextState::Create(JSCContext* js, CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame, ContextHost* host) {
  if (!js) return nullptr;
  std::shared_ptr<ContextState> state(
      new ContextState(js, std::move(browser), std::move(frame), host));
  state->context_ = new JscV8Context(state);
  if (!state->Initialize()) {
    // The state is not in the table yet. Release compares the entry with itself, so another
    // state's entry for the same `js` stays.
    state->Release();
    return nullptr;
  }
  Contexts()[js] = state;
  return state;
}

ContextState::ContextState(JSCContext* js, CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame, ContextHost* host)
    : js_(static_cast<JSCContext*>(g_object_ref(js))),
      owner_(std::this_thread::get_id()),
      host_(host),
      browser_(std::move(browser)),
      frame_(std::move(frame)) {}

// After a finished release js_ is null and little is left to do. Values that were queued but not
// flushed let go of their references here.
ContextState::~ContextState() {
  SetException(&pending_rethrow_, nullptr);
  SetException(&last_thrown_, nullptr);
  for (JSCValue* value : dropped_) g_object_unref(value);
  helpers_.Clear();
  if (js_) g_object_unref(js_);
}

std::shared_ptr<ContextState> ContextState::Find(JSCContext* js) {
  auto it = Contexts().find(js);
  if (it == Contexts().end()) return nullptr;
  return it->second->valid() ? it->second : nullptr;
}

// The helpers are captured first, and a failure there leaves both class pointers null. Both
// classes are needed for success.
bool ContextState::Initialize() {
  if (!helpers_.Capture(js_)) return false;
  NativeBindings::RegisterClasses(js_, &object_class_, &intercepted_class_);
  return object_class_ && intercepted_class_;
}

// Runs under a Scope, so the JSCContext outlives the whole installation even if an extension's
// code causes the release of this context.
void ContextState::InstallExtensions() {
  Scope scope(this, "script extensions");
  if (scope) ExtensionRegistry::Get().InstallInto(this);
}

// An invalid context is refused silently, as calls after a release are ordinary. A call from the
// wrong thread is logged with the name of the call.
bool ContextState::Usable(const char* call) {
  if (!valid()) return false;
  if (!OnOwnerThread()) {
    Log(LOGSEVERITY_ERROR,
        std::string(call) + " called off the thread of its script context; refused");
    return false;
  }
  return true;
}

CefRefPtr<CefBrowser> ContextState::browser() {
  // Release swaps this pointer out under the same lock, so a caller gets either a counted
  // reference or null.
  std::lock_guard<std::mutex> guard(lock_);
  return browser_;
}

CefRefPtr<CefFrame> ContextState::frame() {
  std::lock_guard<std::mutex> guard(lock_);
  return frame_;
}

CefRefPtr<JscV8Context> ContextState::context() const { return context_; }

// Undefined, null, booleans, numbers and strings are read out at once, and the result holds no
// JSCValue. Everything else, functions and arrays included, becomes an object value with a
// reference of its own, which has to be let go before the JSCContext goes.
CefRefPtr<JscV8Value> ContextState::MakeValue(JSCValue* value) {
  std::shared_ptr<ContextState> self = shared_from_this();
  typedef JscV8Value::Kind Kind;
  if (!value || jsc_value_is_undefined(value)) return JscV8Value::MakePlain(self, Kind::kUndefined);
  if (jsc_value_is_null(value)) return JscV8Value::MakePlain(self, Kind::kNull);
  if (jsc_value_is_boolean(value)) return JscV8Value::MakeBool(self, jsc_value_to_boolean(value));
  if (jsc_value_is_number(value)) {
    return JscV8Value::MakeNumber(self, jsc_value_to_double(value),
                                  JscV8Value::NumberType::kFromScript);
  }
  if (jsc_value_is_string(value)) return JscV8Value::MakeString(self, ReadUtf8(value));
  return JscV8Value::MakeObject(self, static_cast<JSCValue*>(g_object_ref(value)), 0);
}

JSCValue* ContextState::ToJsc(CefV8Value* value, const char* call) {
  // The cast gives null both for a null value and for a CefV8Value of another implementation, so
  // one check covers the two.
  JscV8Value* impl = dynamic_cast<JscV8Value*>(value);
  if (!impl || !impl->IsValid()) {
    Log(LOGSEVERITY_WARNING, std::string(call) + ": a null or invalid script value");
    return nullptr;
  }
  if (!impl->BelongsTo(this)) {
    Log(LOGSEVERITY_WARNING, std::string(call) + ": a value of another script context");
    return nullptr;
  }
  return impl->ToJsc(this);
}

void ContextState::TrackObject(JscV8Value* value) {
  std::lock_guard<std::mutex> guard(dropped_lock_);
  objects_.insert(value);
}

// Removes the value from the set and takes its JSCValue in one locked step, so LetGoOfObjects
// cannot meet a value that is half gone. What follows depends on the thread: the owner drops the
// reference directly, other threads queue it.
void ContextState::ForgetObject(JscV8Value* value) {
  JSCValue* object = nullptr;
  if (OnOwnerThread()) {
    {
      std::lock_guard<std::mutex> guard(dropped_lock_);
      objects_.erase(value);
      object = value->TakeObject();
    }
    // Outside the lock, so nothing that the unref sets off runs with dropped_lock_ held.
    if (object) g_object_unref(object);
    return;
  }
  bool post = false;
  {
    std::lock_guard<std::mutex> guard(dropped_lock_);
    objects_.erase(value);
    object = value->TakeObject();
    if (object) {
      dropped_.push_back(object);
      // Only the first drop since the last flush finds the flag false. Three values dropped in a
      // row on another thread therefore queue three references but post one task.
      post = !has_dropped_.exchange(true);
    }
  }
  if (!post) return;
  // The engine's references are let go on the context's own thread.
  std::weak_ptr<ContextState> weak = shared_from_this();
  // The task holds a weak pointer, so it does not prolong the life of the state. If the state is
  // gone by then, its destructor has let go of the queue.
  platform::MainRunLoop::Get().Post([weak] {
    std::shared_ptr<ContextState> state = weak.lock();
    if (state) state->FlushDropped();
  });
}

void ContextState::FlushDropped() {
  // The flag is read without the lock, which keeps the usual case of an empty queue cheap for
  // every Scope.
  if (!has_dropped_.load() || !OnOwnerThread()) return;
  std::vector<JSCValue*> dropped;
  {
    std::lock_guard<std::mutex> guard(dropped_lock_);
    // List and flag change together under the lock: a drop that comes later finds the flag false
    // and posts a new task.
    dropped.swap(dropped_);
    has_dropped_.store(false);
  }
  for (JSCValue* value : dropped) g_object_unref(value);
}

// Copies everything out of the engine's exception into plain details, so the result does not
// depend on the JSCContext. The source line is found only for a URL that RememberSource still
// holds.
CefRefPtr<JscV8Exception> ContextState::MakeException(JSCException* exception) {
  JscV8Exception::Details details;
  const char* text = jsc_exception_to_string(exception);
  details.message = std::string("Uncaught ") + (text ? text : "exception");
  g_free(const_cast<char*>(text));
  const char* uri = jsc_exception_get_source_uri(exception);
  details.line_number = static_cast<int>(jsc_exception_get_line_number(exception));
  // Without a line number the resource name stays empty, and SourceLine then finds nothing.
  if (details.line_number > 0 && uri) details.resource_name = uri;
  const int column = static_cast<int>(jsc_exception_get_column_number(exception));
  // Counted from 0: an engine column of 5 gives 4, while 0 or less gives 0.
  details.start_column = column > 0 ? column - 1 : 0;
  details.source_line = SourceLine(details.resource_name, details.line_number,
                                   details.start_column, &details.start_position);
  return new JscV8Exception(std::move(details));
}

CefRefPtr<JscV8Exception> ContextState::TakeException() {
  JSCException* exception = jsc_context_get_exception(js_);
  if (!exception) return nullptr;
  // Our own reference is taken before the context is cleared, since the pointer from the getter is
  // borrowed. It stays as last_thrown() until the next exception replaces it or the context is
  // released.
  SetException(&last_thrown_, exception);
  jsc_context_clear_exception(js_);
  return MakeException(last_thrown_);
}

// Borrows `function` and the arguments; the caller still has to unref them. Needs an open Scope or
// CallbackScope around it, which keeps js_ alive if the called script releases this context.
JSCValue* ContextState::Call(JSCValue* function, std::vector<JSCValue*> arguments,
                             CefRefPtr<JscV8Exception>* exception) {
  ContextScope entered(context_.get());
  ++depth_;
  // An exception left over from earlier work would otherwise be taken for one thrown by this call.
  jsc_context_clear_exception(js_);
  JSCValue* result =
      jsc_value_function_callv(function, static_cast<guint>(arguments.size()), arguments.data());
  --depth_;
  *exception = TakeException();
  if (*exception) {
    // The engine can give a value even when the call threw. It is dropped, so callers can tell
    // failure by null alone.
    if (result) g_object_unref(result);
    return nullptr;
  }
  return result;
}

// The engine's function call has no parameter for `this`, so the call goes through a script helper
// that gets the function, the receiver and the arguments as one array. The pointer list only
// borrows its elements; the receiver and the array are references of this method.
JSCValue* ContextState::CallWith(JSCValue* function, JSCValue* self,
                                 const std::vector<JSCValue*>& arguments,
                                 CefRefPtr<JscV8Exception>* exception) {
  GPtrArray* list = g_ptr_array_new();
  for (JSCValue* argument : arguments) g_ptr_array_add(list, argument);
  JSCValue* array = jsc_value_new_array_from_garray(js_, list);
  g_ptr_array_unref(list);
  JSCValue* receiver = self ? static_cast<JSCValue*>(g_object_ref(self))
                            : jsc_value_new_undefined(js_);
  JSCValue* result = Call(helpers_.call(), {function, receiver, array}, exception);
  g_object_unref(receiver);
  g_object_unref(array);
  return result;
}

JSCValue* ContextState::Evaluate(const std::string& code, const std::string& url, int start_line,
                                 CefRefPtr<JscV8Exception>* exception) {
  // Zero and negative start lines count as 1.
  const int line = start_line > 0 ? start_line : 1;
  // Stored before the script runs, because TakeException below already looks up the source line of
  // what it threw.
  RememberSource(url, code, line);
  ContextScope entered(context_.get());
  ++depth_;
  jsc_context_clear_exception(js_);
  JSCValue* result = jsc_context_evaluate_with_source_uri(
      js_, code.data(), static_cast<gssize>(code.size()), url.empty() ? nullptr : url.c_str(),
      static_cast<guint>(line));
  --depth_;
  *exception = TakeException();
  if (*exception) {
    if (result) g_object_unref(result);
    return nullptr;
  }
  return result;
}

// When the scope is refused, neither output is touched. When the script throws, only `exception`
// is set.
bool ContextState::Eval(const std::string& code, const std::string& url, int start_line,
                        CefRefPtr<CefV8Value>* retval, CefRefPtr<CefV8Exception>* exception) {
  Scope scope(this, "CefV8Context::Eval");
  if (!scope) return false;
  CefRefPtr<JscV8Exception> thrown;
  JSCValue* result = Evaluate(code, url, start_line, &thrown);
  if (!result) {
    *exception = thrown.get();
    return false;
  }
  *retval = MakeValue(result).get();
  g_object_unref(result);
  return true;
}

bool ContextState::Run(const std::string& code, const std::string& url, int start_line) {
  Scope scope(this, "page script");
  if (!scope) return false;
  CefRefPtr<JscV8Exception> thrown;
  JSCValue* result = Evaluate(code, url, start_line, &thrown);
  if (!result) {
    ReportUncaught(thrown);
    return false;
  }
  g_object_unref(result);
  return true;
}

bool ContextState::EvaluateAsJson(const std::string& code, std::string* out) {
  Scope scope(this, "EvaluateAsJson");
  if (!scope) {
    *out = "Error: the script context is not valid";
    return false;
  }
  CefRefPtr<JscV8Exception> thrown;
  JSCValue* result = Evaluate(code, std::string(), 1, &thrown);
  // The JSON helper is script as well and can throw, for instance on a cyclic object. Its
  // exception is then reported in `thrown` like one of the code itself.
  JSCValue* json = result ? Call(helpers_.json(), {result}, &thrown) : nullptr;
  if (result) g_object_unref(result);
  if (!json) {
    // The thrown value as script's String() gives it.
    const std::string& message = thrown->details().message;
    *out = message.compare(0, 9, "Uncaught ") == 0 ? message.substr(9) : message;
    return false;
  }
  *out = ReadUtf8(json);
  g_object_unref(json);
  return true;
}

void ContextState::ReportUncaught(CefRefPtr<JscV8Exception> exception) {
  if (!exception) return;
  ContextHost* page = host();
  if (page) {
    const JscV8Exception::Details& details = exception->details();
    page->OnConsoleMessage(LOGSEVERITY_ERROR, details.message, details.resource_name,
                           details.line_number);
    // The host is asked for again because the console handler may have released the context, and
    // host() is null from then on.
    if (host()) page->OnUncaughtException(exception);
    return;
  }
  Log(LOGSEVERITY_WARNING, "script: " + exception->details().message);
  // As the page's own error would: on the document's console.
  if (!helpers_.console_error() || !valid()) return;
  JSCValue* text = NewUtf8String(js_, exception->details().message);
  CefRefPtr<JscV8Exception> ignored;
  // A failure of the console call itself ends in `ignored`. Reporting it would lead back into this
  // method.
  JSCValue* result = Call(helpers_.console_error(), {text}, &ignored);
  if (result) g_object_unref(result);
  g_object_unref(text);
}

void ContextState::SetPendingRethrow(JSCException* exception) {
  SetException(&pending_rethrow_, exception);
}

void ContextState::RememberSource(const std::string& url, const std::string& code,
                                  int start_line) {
  if (url.empty()) return;
  // At 64 sources a new URL empties the whole map, while a known URL just gets its new code.
  // Exceptions from forgotten sources then have no source line.
  if (sources_.size() >= kMaxSources && sources_.find(url) == sources_.end()) sources_.clear();
  Source& source = sources_[url];
  source.code = code;
  source.start_line = start_line;
}

std::string ContextState::SourceLine(const std::string& url, int line, int column,
                                     int* position) {
  *position = 0;
  auto it = sources_.find(url);
  if (it == sources_.end() || line < it->second.start_line) return std::string();
  std::istringstream in(it->second.code);
  std::string text;
  int offset = 0;
  for (int i = it->second.start_line; i <= line; ++i) {
    if (!std::getline(in, text)) return std::string();
    if (i < line) offset += static_cast<int>(text.size()) + 1;
  }
  *position = offset + column;
  return text;
}

// The order matters: records first, while the state is valid and has its helpers, then the invalid
// mark that refuses new scopes, then the object references. The helpers and the JSCContext go
// last, in FinishRelease.
void ContextState::Release() {
  if (!valid_.load()) return;
  if (!OnOwnerThread()) Log(LOGSEVERITY_ERROR, "a script context released off its thread");
  // Buffers still in script are detached while the helpers are there.
  records_.ReleaseAll(this);
  valid_.store(false);
  // The table's reference may be the last one: it goes at the end.
  std::shared_ptr<ContextState> keep = shared_from_this();
  auto it = Contexts().find(js_);
  if (it != Contexts().end() && it->second.get() == this) Contexts().erase(it);
  LetGoOfObjects();
  SetException(&pending_rethrow_, nullptr);
  SetException(&last_thrown_, nullptr);
  // Swapped into locals, so the browser and frame references are let go when this method returns
  // and not under lock_.
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefFrame> frame;
  {
    std::lock_guard<std::mutex> guard(lock_);
    browser.swap(browser_);
    frame.swap(frame_);
  }
  // Called from inside a running call, so the outermost scope finishes the work. Its code may
  // still use js_ and the helpers until then.
  if (api_depth_ > 0) {
    release_pending_ = true;
  } else {
    FinishRelease(false);
  }
}

void ContextState::LetGoOfObjects() {
  std::vector<JSCValue*> dropped;
  {
    std::lock_guard<std::mutex> guard(dropped_lock_);
    // Values stay as invalid shells; only their references go.
    for (JscV8Value* value : objects_) {
      JSCValue* object = value->TakeObject();
      if (object) dropped.push_back(object);
    }
    objects_.clear();
    // References queued by other threads go in the same batch, and the flag is reset with them, so
    // a flush task still waiting finds nothing to do.
    dropped.insert(dropped.end(), dropped_.begin(), dropped_.end());
    dropped_.clear();
    has_dropped_.store(false);
  }
  for (JSCValue* value : dropped) g_object_unref(value);
}

void ContextState::FinishRelease(bool in_callback) {
  release_pending_ = false;
  helpers_.Clear();
  // A second pass, for object values that the running call made after Release had emptied the set.
  LetGoOfObjects();
  JSCContext* js = js_;
  // js_ is null before the reference goes, so neither the destructor nor a second run of this
  // method drops it twice.
  js_ = nullptr;
  if (!js) return;
  if (!in_callback) {
    g_object_unref(js);
    return;
  }
  // The engine is still running the script that called in: the context
  // goes once it is done.
  platform::MainRunLoop::Get().Post([js] { g_object_unref(js); });
}

}  // namespace cef_webkit
