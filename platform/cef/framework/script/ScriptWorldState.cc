/*
 * Owns the Duktape heap of a world and guards access to it. Entry points open an ApiScope, which
 * refuses a disposed world or a foreign thread and counts how deep the calls nest. Inside it,
 * values are pushed, SafeCall runs a task on them, and the one value it leaves is turned into a
 * result or an exception and popped. Native handles name heap objects by numbers in a refs table.
 * Dispose marks the world dead at once, but the heap is destroyed only when the outermost scope
 * has closed.
 */
#include "framework/script/ScriptWorldState.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "framework/FrameworkLog.h"
#include "framework/script/ContextStack.h"
#include "framework/script/DukTasks.h"
#include "framework/script/DukText.h"
#include "framework/script/ExtensionRegistry.h"
#include "framework/script/NativeBindings.h"
#include "framework/script/PageGlobals.h"
#include "framework/script/V8ContextImpl.h"
#include "framework/script/V8ExceptionImpl.h"
#include "framework/script/V8ValueImpl.h"

namespace cef_framework {

namespace {

// Captured before any page script runs, so pages cannot redirect them.
const char kHelpersSource[] =
    "(function () {\n"
    "  var call = Function.prototype.call;\n"
    "  return { classOf: call.bind(Object.prototype.toString),\n"
    "           dateTime: call.bind(Date.prototype.getTime),\n"
    "           Date: Date };\n"
    "})()";

// Sources kept for exception source lines.
constexpr size_t kMaxSources = 64;

void Log(cef_log_severity_t severity, const std::string& text) {
  FrameworkLog::Write(severity, __FILE__, __LINE__, text);
}

// Run through SafeCall, so an error thrown while the globals are set up makes Initialize fail;
// outside a protected call it would end in OnFatal.
duk_ret_t InitializeTask(duk_context* ctx, void* udata) {
  static_cast<ScriptWorldState*>(udata)->timers().Install(ctx);
  PageGlobals::Install(ctx);
  duk_push_true(ctx);
  return 1;
}

}  // namespace

ScriptWorldState::ApiScope::ApiScope(ScriptWorldState* state, const char* call)
    : state_(state), entered_(state && state->Usable(call)) {
  if (!entered_) return;
  // The depth is raised before the flush, so a Dispose arriving from here on only marks the heap
  // for destruction.
  ++state_->api_depth_;
  state_->FlushDroppedRefs();
}

ScriptWorldState::ApiScope::~ApiScope() {
  if (!entered_) return;
  // If script under Run disposes its world, the depth is 1 and only destroy_pending_ is set.
  // Leaving Run brings the depth to 0 and the heap goes here, once nothing uses its stack.
  if (--state_->api_depth_ == 0 && state_->destroy_pending_) state_->DestroyHeap();
}

std::shared_ptr<ScriptWorldState> ScriptWorldState::Create(PageHost* host,
                                                           CefRefPtr<CefBrowser> browser,
                                                           CefRefPtr<CefFrame> frame) {
  std::shared_ptr<ScriptWorldState> state(
      new ScriptWorldState(host, std::move(browser), std::move(frame)));
  // Made after construction because it needs the shared pointer, and before Initialize because
  // SafeCall enters this context.
  state->context_ = new V8ContextImpl(state);
  if (!state->Initialize()) return nullptr;
  return state;
}

// The constructing thread becomes the owner, the only one Usable lets in.
ScriptWorldState::ScriptWorldState(PageHost* host, CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame)
    : owner_(std::this_thread::get_id()),
      host_(host),
      browser_(std::move(browser)),
      frame_(std::move(frame)),
      timers_(this) {}

ScriptWorldState::~ScriptWorldState() { DestroyHeap(); }

// Initialize passes the state as the heap's user data, so native functions can find their world
// from a bare duk_context.
ScriptWorldState* ScriptWorldState::FromHeap(duk_context* ctx) {
  duk_memory_functions functions;
  duk_get_memory_functions(ctx, &functions);
  return static_cast<ScriptWorldState*>(functions.udata);
}

void ScriptWorldState::OnFatal(void* /*udata*/, const char* message) {
  Log(LOGSEVERITY_FATAL, std::string("script engine failure: ") + (message ? message : ""));
  // Duktape does not allow its fatal handler to return.
  std::abort();
}

bool ScriptWorldState::Initialize() {
  ctx_ = duk_create_heap(nullptr, nullptr, nullptr, this, &ScriptWorldState::OnFatal);
  if (!ctx_) {
    Log(LOGSEVERITY_ERROR, "cannot make a script heap");
    return false;
  }
  {
    // DropRef reads this flag from other threads, so it changes only under the lock.
    std::lock_guard<std::mutex> guard(lock_);
    heap_alive_ = true;
  }
  // Opened after the heap is made, because Usable refuses while ctx_ is null.
  ApiScope scope(this, "ScriptWorld::Create");
  // The stash keeps these objects reachable, which is what keeps the raw pointers in refs_,
  // finalizer_ and dispatcher_ valid.
  duk_push_global_stash(ctx_);
  duk_push_object(ctx_);
  refs_ = duk_get_heapptr(ctx_, -1);
  duk_put_prop_string(ctx_, -2, "refs");
  duk_push_c_function(ctx_, &NativeBindings::Finalize, 2);
  finalizer_ = duk_get_heapptr(ctx_, -1);
  duk_put_prop_string(ctx_, -2, "finalizer");
  duk_tasks::PushDispatcher(ctx_);
  dispatcher_ = duk_get_heapptr(ctx_, -1);
  duk_put_prop_string(ctx_, -2, "dispatcher");
  duk_pop(ctx_);
  CaptureHelpers();
  if (!helpers_ || !SafeCall(&InitializeTask, this, 0)) {
    Log(LOGSEVERITY_ERROR, "cannot set up the page globals of a script world");
    duk_pop(ctx_);
    return false;
  }
  duk_pop(ctx_);
  ExtensionRegistry::Get().InstallInto(this);
  return true;
}

void ScriptWorldState::CaptureHelpers() {
  if (!EvalOnStack(kHelpersSource, "helpers", 1)) {
    duk_pop(ctx_);
    return;
  }
  // The helpers object goes into the stash below and keeps its three functions alive. Each one
  // fetched stays on the stack, so the object moves from -1 to -2 to -3.
  helpers_ = duk_get_heapptr(ctx_, -1);
  duk_get_prop_string(ctx_, -1, "classOf");
  class_of_ = duk_get_heapptr(ctx_, -1);
  duk_get_prop_string(ctx_, -2, "dateTime");
  date_time_ = duk_get_heapptr(ctx_, -1);
  duk_get_prop_string(ctx_, -3, "Date");
  date_constructor_ = duk_get_heapptr(ctx_, -1);
  duk_pop_3(ctx_);
  duk_push_global_stash(ctx_);
  duk_swap_top(ctx_, -2);
  duk_put_prop_string(ctx_, -2, "helpers");
  duk_pop(ctx_);
}

// A disposed world or one being torn down is refused silently; a call from the wrong thread is
// also logged.
bool ScriptWorldState::Usable(const char* call) {
  if (disposed() || !ctx_ || destroying_) return false;
  if (!OnOwnerThread()) {
    Log(LOGSEVERITY_ERROR,
        std::string(call) + " called off the thread of its script context; refused");
    return false;
  }
  return true;
}

// Copied under the lock because Dispose takes the reference away; null from then on.
CefRefPtr<CefBrowser> ScriptWorldState::browser() {
  std::lock_guard<std::mutex> guard(lock_);
  return browser_;
}

CefRefPtr<CefFrame> ScriptWorldState::frame() {
  std::lock_guard<std::mutex> guard(lock_);
  return frame_;
}

CefRefPtr<V8ContextImpl> ScriptWorldState::context() const { return context_; }

// Consumes the top `nargs` stack values and leaves exactly one: the result when true, the error
// when false. Callers therefore pop once in both cases.
bool ScriptWorldState::SafeCall(duk_safe_call_function task, void* udata, duk_idx_t nargs) {
  ContextScope entered(context_.get());
  ++depth_;
  const bool ok = duk_tasks::ProtectedCall(ctx_, dispatcher_, task, udata, nargs);
  --depth_;
  return ok;
}

// Simple values are copied out of the heap. Objects, and symbols too, stay there and are held
// through a numbered ref.
CefRefPtr<V8ValueImpl> ScriptWorldState::MakeValue(duk_idx_t index) {
  std::shared_ptr<ScriptWorldState> self = shared_from_this();
  switch (duk_get_type(ctx_, index)) {
    case DUK_TYPE_NULL:
      return V8ValueImpl::MakeNull(self);
    case DUK_TYPE_BOOLEAN:
      return V8ValueImpl::MakeBool(self, duk_get_boolean(ctx_, index) != 0);
    case DUK_TYPE_NUMBER:
      return V8ValueImpl::MakeNumber(self, duk_get_number(ctx_, index),
                                     V8ValueImpl::NumberType::kFromScript);
    case DUK_TYPE_STRING:
      if (!duk_is_symbol(ctx_, index)) return V8ValueImpl::MakeString(self, ReadText(ctx_, index));
      break;
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      return V8ValueImpl::MakeUndefined(self);
    default:
      break;
  }
  const uint32_t ref = HoldRef(index);
  return V8ValueImpl::MakeObject(self, ref, duk_get_heapptr(ctx_, index));
}

// Pushes nothing when it returns false. A value of another world is refused because its ref and
// heap pointer mean nothing in this heap.
bool ScriptWorldState::PushValue(CefV8Value* value, const char* call) {
  V8ValueImpl* impl = dynamic_cast<V8ValueImpl*>(value);
  if (!impl || !impl->IsValid()) {
    Log(LOGSEVERITY_WARNING, std::string(call) + ": a null or invalid script value");
    return false;
  }
  if (!impl->BelongsTo(this)) {
    Log(LOGSEVERITY_WARNING, std::string(call) + ": a value of another script context");
    return false;
  }
  impl->Push(ctx_);
  return true;
}

uint32_t ScriptWorldState::HoldRef(duk_idx_t index) {
  // A relative index would shift with the next push: -1 would then name the refs table instead of
  // the value.
  index = duk_normalize_index(ctx_, index);
  uint32_t ref = next_ref_++;
  if (next_ref_ >= 0xFFFFFFF0u) next_ref_ = 1;
  duk_push_heapptr(ctx_, refs_);
  duk_dup(ctx_, index);
  duk_put_prop_index(ctx_, -2, ref);
  duk_pop(ctx_);
  return ref;
}

void ScriptWorldState::PushRef(uint32_t ref) {
  duk_push_heapptr(ctx_, refs_);
  duk_get_prop_index(ctx_, -1, ref);
  duk_remove(ctx_, -2);
}

// Duktape may be used only on the owner thread. Elsewhere the number is queued, and the next
// ApiScope deletes it.
void ScriptWorldState::DropRef(uint32_t ref) {
  if (OnOwnerThread()) {
    if (!ctx_ || destroying_) return;
    duk_push_heapptr(ctx_, refs_);
    duk_del_prop_index(ctx_, -1, ref);
    duk_pop(ctx_);
    return;
  }
  std::lock_guard<std::mutex> guard(lock_);
  // Checked under the same lock that DestroyHeap takes to clear the queue, so nothing is queued
  // for a heap that is gone.
  if (!heap_alive_) return;
  dropped_refs_.push_back(ref);
  has_dropped_refs_.store(true);
}

void ScriptWorldState::FlushDroppedRefs() {
  // The atomic flag spares each ApiScope the lock when nothing was queued.
  if (!has_dropped_refs_.load()) return;
  std::vector<uint32_t> refs;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Swapped out so that the lock is free during the deletions. Deleting a ref can run a
    // finalizer, which would deadlock if it came to take lock_ again.
    refs.swap(dropped_refs_);
    has_dropped_refs_.store(false);
  }
  for (uint32_t ref : refs) DropRef(ref);
}

CefRefPtr<V8ExceptionImpl> ScriptWorldState::MakeException(duk_idx_t index) {
  V8ExceptionImpl::Details details;
  // Works on a copy, so the error stays at `index` for the caller. DescribeError turns the copy
  // into an array of text, resource name and line.
  duk_dup(ctx_, index);
  if (SafeCall(&duk_tasks::DescribeError, nullptr, 1)) {
    duk_get_prop_index(ctx_, -1, 0);
    details.message = "Uncaught " + ReadUtf8(ctx_, -1);
    duk_get_prop_index(ctx_, -2, 1);
    details.resource_name = ReadUtf8(ctx_, -1);
    duk_get_prop_index(ctx_, -3, 2);
    details.line_number = duk_is_number(ctx_, -1) ? duk_get_int(ctx_, -1) : 0;
    duk_pop_3(ctx_);
  } else {
    details.message = "Uncaught exception";
  }
  duk_pop(ctx_);
  details.source_line = SourceLine(details.resource_name, details.line_number);
  return new V8ExceptionImpl(std::move(details));
}

void ScriptWorldState::ReportUncaught(duk_idx_t index) { ReportUncaught(MakeException(index)); }

void ScriptWorldState::ReportUncaught(CefRefPtr<V8ExceptionImpl> exception) {
  // host() is asked again after the console call, since that callback may have disposed the world.
  PageHost* page = host();
  if (!page) return;
  const V8ExceptionImpl::Details& details = exception->details();
  page->OnConsoleMessage(LOGSEVERITY_ERROR, details.message, details.resource_name,
                         details.line_number);
  if (host()) page->OnUncaughtException(context_.get(), exception.get(), new V8StackTraceImpl(0));
}

bool ScriptWorldState::EvalOnStack(const std::string& code, const std::string& url,
                                   int start_line) {
  // Leading line feeds make the engine count lines from `start_line`.
  const std::string source = std::string(start_line > 1 ? start_line - 1 : 0, '\n') + code;
  // The padded text is kept, so line numbers from errors match it directly in SourceLine.
  RememberSource(url, source);
  PushUtf8(ctx_, source);
  PushUtf8(ctx_, url);
  duk_uint_t flags = DUK_COMPILE_EVAL;
  return SafeCall(&duk_tasks::Evaluate, &flags, 2);
}

// A refused call sets neither output; otherwise exactly one is set.
bool ScriptWorldState::Eval(const std::string& code, const std::string& url, int start_line,
                            CefRefPtr<V8ValueImpl>* retval,
                            CefRefPtr<V8ExceptionImpl>* exception) {
  ApiScope scope(this, "CefV8Context::Eval");
  if (!scope) return false;
  const bool ok = EvalOnStack(code, url, start_line);
  if (ok) {
    *retval = MakeValue(-1);
  } else {
    *exception = MakeException(-1);
  }
  duk_pop(ctx_);
  return ok;
}

bool ScriptWorldState::Run(const std::string& code, const std::string& url, int start_line) {
  ApiScope scope(this, "ScriptWorld::Run");
  if (!scope) return false;
  const bool ok = EvalOnStack(code, url, start_line);
  // Reported before the pop, because the error exists only on the stack. A refused call returns
  // false without a report.
  if (!ok) ReportUncaught(-1);
  duk_pop(ctx_);
  return ok;
}

bool ScriptWorldState::EvaluateAsJson(const std::string& code, std::string* out) {
  ApiScope scope(this, "ScriptWorld::EvaluateAsJson");
  if (!scope) {
    *out = "Error: the script context is not valid";
    return false;
  }
  // Encoding takes the completion value and leaves its JSON text. Whether evaluation or encoding
  // fails, the top is an error, so one read and one pop fit all outcomes.
  bool ok = EvalOnStack(code, "", 1) && SafeCall(&duk_tasks::EncodeJson, nullptr, 1);
  *out = ok ? ReadUtf8(ctx_, -1) : SafeUtf8(ctx_, -1);
  duk_pop(ctx_);
  return ok;
}

// The stash holds the error after the current stack frame is gone. A second call replaces an error
// not yet taken.
void ScriptWorldState::SetPendingRethrow(duk_idx_t index) {
  index = duk_normalize_index(ctx_, index);
  duk_push_global_stash(ctx_);
  duk_dup(ctx_, index);
  duk_put_prop_string(ctx_, -2, "rethrow");
  duk_pop(ctx_);
  pending_rethrow_ = true;
}

// Clears the flag and the stash slot as it takes the error, so it is handed out once. Pushes
// nothing when it returns false.
bool ScriptWorldState::PushPendingRethrow() {
  if (!pending_rethrow_ || !ctx_) return false;
  pending_rethrow_ = false;
  duk_push_global_stash(ctx_);
  duk_get_prop_string(ctx_, -1, "rethrow");
  duk_del_prop_string(ctx_, -2, "rethrow");
  duk_remove(ctx_, -2);
  return true;
}

std::string ScriptWorldState::ClassOf(duk_idx_t index) {
  index = duk_normalize_index(ctx_, index);
  duk_push_heapptr(ctx_, class_of_);
  duk_dup(ctx_, index);
  std::string name;
  if (SafeCall(&duk_tasks::Call, nullptr, 2)) {
    // "[object Date]"
    name = ReadUtf8(ctx_, -1);
    // Cuts off the leading "[object " of 8 characters and the closing bracket: "[object Date]" has
    // 13, so substr(8, 4) gives "Date". A failed call leaves the name empty.
    if (name.size() > 9) name = name.substr(8, name.size() - 9);
  }
  duk_pop(ctx_);
  return name;
}

double ScriptWorldState::DateMilliseconds(duk_idx_t index) {
  index = duk_normalize_index(ctx_, index);
  duk_push_heapptr(ctx_, date_time_);
  duk_dup(ctx_, index);
  // Stays NaN when the call throws, as getTime does for a value that is not a Date.
  double ms = NAN;
  if (SafeCall(&duk_tasks::Call, nullptr, 2) && duk_is_number(ctx_, -1)) {
    ms = duk_get_number(ctx_, -1);
  }
  duk_pop(ctx_);
  return ms;
}

// On success the new Date is left on the stack for the caller; on failure the error is popped and
// nothing remains.
bool ScriptWorldState::PushDate(double milliseconds) {
  duk_push_heapptr(ctx_, date_constructor_);
  duk_push_number(ctx_, milliseconds);
  if (SafeCall(&duk_tasks::New, nullptr, 2)) return true;
  duk_pop(ctx_);
  return false;
}

void ScriptWorldState::RememberSource(const std::string& url, const std::string& code) {
  if (url.empty()) return;
  // A new URL arriving when 64 are held empties the whole map first, which bounds memory at the
  // cost of older source lines. A known URL just replaces its text.
  if (sources_.size() >= kMaxSources && sources_.find(url) == sources_.end()) sources_.clear();
  sources_[url] = code;
}

// Lines count from 1. An unknown URL or a line below 1 gives an empty string.
std::string ScriptWorldState::SourceLine(const std::string& url, int line) {
  auto it = sources_.find(url);
  if (it == sources_.end() || line < 1) return std::string();
  std::istringstream in(it->second);
  std::string text;
  for (int i = 0; i < line && std::getline(in, text); ++i) {
  }
  return text;
}

void ScriptWorldState::Dispose() {
  // The exchange lets only the first call through, also when releasing the frame below leads back
  // here.
  if (disposed_.exchange(true)) return;
  if (!OnOwnerThread()) {
    Log(LOGSEVERITY_ERROR, "a script world disposed off its thread");
  }
  timers_.CancelAll();
  // Moved into locals so that they are released on return, outside the lock and after the last use
  // of a member. The frame may own this world, so its release can start the world's destruction.
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefFrame> frame;
  {
    std::lock_guard<std::mutex> guard(lock_);
    browser.swap(browser_);
    frame.swap(frame_);
  }
  if (api_depth_ > 0) {
    destroy_pending_ = true;
  } else {
    DestroyHeap();
  }
}

void ScriptWorldState::DestroyHeap() {
  // Reached from Dispose, the last ApiScope and the destructor; a null ctx_ makes repeats
  // harmless.
  if (!ctx_) return;
  timers_.CancelAll();
  destroy_pending_ = false;
  // Finalizers may call back into this object while the heap goes down. With the flag set, Usable
  // and DropRef turn them away.
  destroying_ = true;
  {
    std::lock_guard<std::mutex> guard(lock_);
    heap_alive_ = false;
    dropped_refs_.clear();
    has_dropped_refs_.store(false);
  }
  // Finalizers run here and release what their objects held.
  duk_destroy_heap(ctx_);
  ctx_ = nullptr;
  // Comes after the heap, when no script object can refer to a record any more.
  records_.ReleaseAll();
  destroying_ = false;
}

}  // namespace cef_framework
